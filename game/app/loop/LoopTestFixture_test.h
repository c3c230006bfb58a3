// Tests only: the application fixture with every setting of the command line put back, including
// what it set in the shell, the views and the key handler.
#pragma once

#include "game/app/AppTestFixture_test.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/GameSteps.h"
#include "game/objects/model/ClassFiles_test.h"

class LoopTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ResetCommandLineState();
        RegisterGameSteps();
    }
    void TearDown() override {
        classtest::FlushClasses();
        AppTest::TearDown();
        ResetCommandLineState();
    }
};
