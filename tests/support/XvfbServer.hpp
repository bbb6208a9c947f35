// A private X server for one test process: Xvfb with a 24-bit screen, started before the
// first test and stopped after the last, so the editor tests need no display of their own
// and never disturb one. Mesa's software renderer draws the editor's OpenGL canvas.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

namespace quorvel::test {

class XvfbServer : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    pid_t fPid = -1;
};

} // namespace quorvel::test
