// Collects the diagnostic lines that the code under test writes.
#pragma once

#include <string>

class CapturedOutput {
  public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Every byte written since construction.
    std::string Text();

  private:
    char path_[260];
    void* file_;
};
