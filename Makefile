# The two commands a newcomer needs:
#   make run   builds Kestrune and runs it under Wine with two simulated microphones
#   make test  builds everything and runs every test
BUILD ?= build

.PHONY: run test build setup format clean

setup:
	tools/setup

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2 --timeout 600

run: build
	tools/demo $(BUILD)

format: setup
	cmake --build $(BUILD) --target format

clean:
	rm -rf $(BUILD)
