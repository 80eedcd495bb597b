// The one fixture of the click tests (tests/app/clicks_test.cpp,
// tests/app/click_writes_test.cpp, tests/hardening/hardening_clicks_test.cpp):
// the real window of WindowTest, and the steps a user takes around the click
// actions: a day with two reservations, a reservation or a settings screen
// opened, a panel filled in, another program holding the file, and the texts
// that a paint showed.
#pragma once

#include "tests/platform/window_fixture.h"

#include "app/clicks.h"
#include "screens/widgets.h"

#include <sqlite3.h>
#include <stdio.h>
#include <string>
#include <vector>

class ClicksTest : public WindowTest {
protected:
    void TearDown() override
    {
        ReleaseTheFile();
        WindowTest::TearDown();
    }

    // Two reservations today, 14 March 2024, on the first service (12pm):
    // Alice (id 3: 2 covers, phone 0601, comment "window") and Bob (id 4:
    // 4 covers), then `sql`.
    void OpenWithTwoReservations(const std::string& sql = "")
    {
        OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14", "0601", "window") +
                   ReservationSql("Bob", 4, 1, "2024-03-14") + sql);
    }

    void OpenReservationRow(int id)
    {
        ASSERT_EQ(ui.panel, Panel::DayList);
        ClickZone(ui.rowZones, id);
        ASSERT_EQ(ui.panel, Panel::EditReservation);
    }

    // The gear, then a button of the settings menu.
    void EnterSettings(int button)
    {
        ClickZone(ui.navZones, kCmdSettings);
        ASSERT_EQ(ui.screen, Screen::SettingsMenu);
        ClickZone(ui.buttonZones, button);
    }

    // Fills the open reservation panel as a user would: the texts typed after
    // what the name, phone and comment hold, and one cover more.
    void TypeReservation(const char* name, const char* phone, const char* comment)
    {
        ClickZone(ui.fieldZones, kFieldName);
        Type(name);
        ClickZone(ui.fieldZones, kFieldPhone);
        Type(phone);
        ClickZone(ui.fieldZones, kFieldComment);
        Type(comment);
        ClickPlus(kFieldPeople);
    }

    int Rows(const char* table) { return FileInt(std::string("SELECT count(*) FROM ") + table); }

    // Runs SQL on the file through a connection of its own, as another
    // program would; fails the test when it fails.
    void SqlOnTheFile(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    // Another program takes the file for writing and keeps it until
    // ReleaseTheFile (or the end of the test). The store is told to wait
    // `storeWaitMs` for it instead of its usual seconds, so that the refusal
    // is certain and quick.
    void HoldTheFile(int storeWaitMs = 50)
    {
        ASSERT_EQ(holder, nullptr);
        ASSERT_NE(Store.db, nullptr);
        sqlite3_busy_timeout(Store.db, storeWaitMs);
        ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void ReleaseTheFile()
    {
        if (holder == nullptr)
            return;
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        holder = nullptr;
    }

    // Closes the window and removes its file, for the next case of a table
    // to start afresh.
    void StartAgain()
    {
        ReleaseTheFile();
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
        ASSERT_EQ(remove(path.c_str()), 0);
    }

    // Repaints and gives the texts that paint drew, in drawing order.
    std::vector<std::string> PaintedTexts()
    {
        RecordDrawnTexts(1);
        Canvas()->repaint();
        std::vector<std::string> texts;
        for (int i = 0; i < CountDrawnTexts(); i++)
            texts.push_back(DrawnTextAt(i));
        RecordDrawnTexts(0);
        return texts;
    }

    // Whether a repaint now shows exactly this text somewhere.
    bool Shows(const std::string& text)
    {
        for (const std::string& t : PaintedTexts()) {
            if (t == text)
                return true;
        }
        return false;
    }

    sqlite3* holder = nullptr; // the other program's connection while it holds the file
};
