// What the painter tests share: a fresh store without its seed reservations,
// helpers that book parties on a day, paint the whole canvas, and read back
// the hit zones and pixels of the last paint.
#pragma once

#include "tests/test_support.h"

#include "app/paint.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <string>

struct ZoneRect {
    int left, top, right, bottom, payload;
};

inline bool operator==(const ZoneRect& a, const ZoneRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom
           && a.payload == b.payload;
}

inline std::ostream& operator<<(std::ostream& os, const ZoneRect& z)
{
    return os << "(" << z.left << ", " << z.top << ", " << z.right << ", " << z.bottom << ") -> "
              << z.payload;
}

inline ZoneRect ZoneAt(const HitTable& table, int i)
{
    const HitZone& z = table.zones[i];
    return ZoneRect{z.left, z.top, z.right, z.bottom, z.payload};
}

class ScreenTest : public StoreTest {
protected:
    // A seeded store in `language` (services, categories) whose two seed
    // reservations, dated the real day of creation, are taken away so that
    // every test books its own.
    void OpenBook(int language = 0)
    {
        ASSERT_EQ(OpenFreshStore(language), 0);
        PlatformSetTextTable(language);
        Sql("UPDATE RESERVATIONS SET deleted=1");
        FreeReservationCache();
    }

    // Books a party directly in the store; the caches and the grid follow
    // with Refresh().
    void Book(int service, unsigned day, unsigned month, unsigned year, int people,
              const char* name = "guest")
    {
        char sql[512];
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                 "modification,deleted) values('%s',%d,'','',%d,'%04u-%02u-%02u 00:00:00',"
                 "DATETIME('NOW'),DATETIME('NOW'),0)",
                 name, people, service, year, month, day);
        Sql(sql);
    }

    // The restaurant becomes `seats` tables of one seat, so that a party of P
    // leaves exactly seats - P free.
    void UseSingleSeatTables(int seats)
    {
        Sql("UPDATE RESOURCES SET deleted=1");
        Sql("INSERT INTO RESOURCES (name,capacity,number,creation,modification,deleted) values('one',1,"
            + std::to_string(seats) + ",DATETIME('NOW'),DATETIME('NOW'),0)");
    }

    void Refresh()
    {
        FreeReservationCache();
        FreeServiceCache();
        FreeTableCategoryCache();
        RebuildOccupancy();
    }

    void SetView(unsigned month, unsigned year)
    {
        ui.viewMonth = month;
        ui.viewYear = year;
        RebuildOccupancy();
    }

    void Select(unsigned day, unsigned month, unsigned year)
    {
        ui.selDay = day;
        ui.selMonth = month;
        ui.selYear = year;
    }

    void SetToday(unsigned day, unsigned month, unsigned year)
    {
        PlatformFixToday(day, month, year);
        ui.todayDay = day;
        ui.todayMonth = month;
        ui.todayYear = year;
    }

    void Paint(unsigned width, unsigned height) { OnDrawCanvas(nullptr, width, height); }

    // Whether a paint of the whole canvas draws exactly this text somewhere.
    bool PaintShows(unsigned width, unsigned height, const std::string& text)
    {
        RecordDrawnTexts(1);
        Paint(width, height);
        bool shown = false;
        for (int i = 0; i < CountDrawnTexts(); i++)
            shown = shown || text == DrawnTextAt(i);
        RecordDrawnTexts(0);
        return shown;
    }

    // Pixels of exactly `colour` in the box (l, t, r, b), right and bottom excluded.
    static int CountPixels(int l, int t, int r, int b, unsigned colour)
    {
        int n = 0;
        for (int y = t; y < b; y++)
            for (int x = l; x < r; x++)
                if (PlatformFramePixel(x, y) == colour)
                    n++;
        return n;
    }

    // Pixels that are not white in the box: what was drawn there.
    static int CountInk(int l, int t, int r, int b)
    {
        int n = 0;
        for (int y = t; y < b; y++)
            for (int x = l; x < r; x++)
                if (PlatformFramePixel(x, y) != 0xFFFFFF)
                    n++;
        return n;
    }

    // The rightmost column in (l, t, r, b) holding a pixel other than white, or l - 1.
    static int RightmostInk(int l, int t, int r, int b)
    {
        for (int x = r - 1; x >= l; x--)
            for (int y = t; y < b; y++)
                if (PlatformFramePixel(x, y) != 0xFFFFFF)
                    return x;
        return l - 1;
    }
};

// The book open on 15 January 2024, today and selected, January shown first.
class MidJanuaryTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        OpenBook();
        SetToday(15, 1, 2024);
        Select(15, 1, 2024);
        SetView(1, 2024);
    }
};
