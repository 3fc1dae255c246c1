#pragma once

// GoogleTest fixtures with a simulated keyboard installed as the HID backend.

#include "SimulatedKeyboard.h"
#include "library/transport/CKeyboardUtil.h"

#include <gtest/gtest.h>

// A simulated keyboard of model() for every test.
class SimulatedKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { sim = installSimulator(model()); }
    void TearDown() override { setHidBackend(nullptr); }
    virtual int model() const { return 1; }

    std::shared_ptr<SimulatorBackend> sim;
};

// For the library's own tests (they link its static twin, whose read timeout is within
// reach): reads that find nothing give up after 50 ms of real time, in case a test makes
// the keyboard wait for real.
class SimFixture : public SimulatedKeyboardTest {
protected:
    void SetUp() override {
        SimulatedKeyboardTest::SetUp();
        setReportReadTimeout(50);
    }
    void TearDown() override {
        SimulatedKeyboardTest::TearDown();
        setReportReadTimeout(0);
    }
};
