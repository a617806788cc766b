#pragma once

#include "shell/ProgramOptions.h"
#include "shell/ScreenOpeners.h"
#include "tests/collection/DbFixtures.h"

namespace shelltests {

// The main screen's world (dbtests::DbTest for the main program) with no introduction video at
// the start and no screen openers of an earlier test: a test sets the openers it needs.
class MainScreenFixture : public dbtests::DbTest {
protected:
    explicit MainScreenFixture(const char* name) : DbTest(name, platform::ProgramKind::Main) {}

    void SetUp() override
    {
        DbTest::SetUp();
        g_introVideoOnStart = false;
        shell::screenOpeners() = {};
    }

    void TearDown() override
    {
        shell::screenOpeners() = {};
        g_introVideoOnStart = true;
        DbTest::TearDown();
    }
};

}  // namespace shelltests
