// Drives the real main window on Qt's offscreen platform, as a user would:
// press, move and release events sent to the canvas, keys typed into the edit
// box, questions answered by queued answers. Each test starts from a fresh
// store file made in its own temporary folder, a reset state, today fixed to
// Thursday 14 March 2024 and the help page only recorded.
#pragma once

#include "tests/test_support.h"

#include "app/main_window.h"
#include "platform/platform.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <sqlite3.h>
#include <string>
#include <vector>

class WindowTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        PlatformRecordUrls(1);
        PlatformResetBoxes();
    }

    void TearDown() override
    {
        delete dlg;
        dlg = nullptr;
        PlatformResetBoxes();
        StoreTest::TearDown();
    }

    // Makes the store file (seeded in `language`, plus `sql`), closes it, and
    // opens the program's window on it, painted once.
    void OpenWindow(const std::string& sql = "", int language = 0)
    {
        ASSERT_EQ(OpenFreshStore(language), 0);
        // The seeded reservations carry the real date; tests make their own.
        Sql("UPDATE RESERVATIONS SET deleted=1");
        if (!sql.empty())
            Sql(sql);
        CloseStore();
        ResetUiState();
        PlatformSetTextTable(language);
        dlg = new CtablorawinDlg(path.c_str());
        ASSERT_EQ(dlg->Create(), 1);
        WaitExposed();
        Paint();
    }

    // The offscreen platform exposes a shown window at the next events.
    void WaitExposed()
    {
        for (int i = 0; i < 100 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
            QApplication::processEvents();
        ASSERT_TRUE(Window()->windowHandle()->isExposed());
    }

    QWidget* Window() { return static_cast<QWidget*>(dlg->WindowHandle()); }
    QWidget* Canvas() { return static_cast<QWidget*>(dlg->CanvasHandle()); }
    QLineEdit* EditBox() { return static_cast<QLineEdit*>(ui.inlineEditor.editWindow); }

    // Paints now, as the event loop would after a repaint request.
    void Paint()
    {
        QApplication::processEvents();
        Canvas()->repaint();
    }

    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseEventSource source)
    {
        QPointF local(x, y);
        QPointF global = Canvas()->mapToGlobal(local);
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, local, global, button, buttons, Qt::NoModifier, source);
        e.setTimestamp(inputStamp);
        QApplication::sendEvent(Canvas(), &e);
    }

    // The time stamp of the pointer events sent, in the windowing system's
    // milliseconds; 0 (none) unless a test sets it.
    unsigned long inputStamp = 0;

    void Press(int x, int y, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
    {
        Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, source);
    }

    void Move(int x, int y, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
    {
        Send(QEvent::MouseMove, x, y, Qt::LeftButton, source);
    }

    void Release(int x, int y, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
    {
        Send(QEvent::MouseButtonRelease, x, y, Qt::NoButton, source);
        Paint();
    }

    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

    // The zone with that payload in a hit table of the last paint; fails the
    // test when there is none.
    HitZone Zone(const HitTable& table, int payload)
    {
        for (int i = 0; i < table.count; i++) {
            if (table.zones[i].payload == payload)
                return table.zones[i];
        }
        ADD_FAILURE() << "no zone with payload " << payload;
        return HitZone{-100, -100, -100, -100, 0, DayDate{0, 0, 0}};
    }

    int HasZone(const HitTable& table, int payload)
    {
        for (int i = 0; i < table.count; i++) {
            if (table.zones[i].payload == payload)
                return 1;
        }
        return 0;
    }

    void ClickZone(const HitTable& table, int payload)
    {
        HitZone z = Zone(table, payload);
        Click((z.left + z.right) / 2, (z.top + z.bottom) / 2);
    }

    // The value part, the "+" box and the "-" box of a spinner field.
    void ClickValue(int field) { HitZone z = Zone(ui.fieldZones, field); Click(z.right - 150, (z.top + z.bottom) / 2); }
    void ClickPlus(int field) { HitZone z = Zone(ui.fieldZones, field); Click(z.right - 75, (z.top + z.bottom) / 2); }
    void ClickMinus(int field) { HitZone z = Zone(ui.fieldZones, field); Click(z.right - 25, (z.top + z.bottom) / 2); }

    void ClickDay(unsigned day, unsigned month, unsigned year)
    {
        for (int i = 0; i < ui.dayCells.count; i++) {
            const HitZone& z = ui.dayCells.zones[i];
            if (z.date.day == day && z.date.month == month && z.date.year == year) {
                Click((z.left + z.right) / 2, (z.top + z.bottom) / 2);
                return;
            }
        }
        ADD_FAILURE() << "day " << day << "/" << month << "/" << year << " is not shown";
    }

    // One key pressed and released on a widget.
    void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }

    // Types into the open edit box (UTF-8 text), one key per character, each
    // carrying its text as a keyboard does.
    void Type(const char* utf8)
    {
        ASSERT_NE(EditBox(), nullptr);
        QString text = QString::fromUtf8(utf8);
        for (QChar c : text) {
            int key = c.unicode() < 128 && c.isLetterOrNumber() ? (int)c.toUpper().unicode() : (int)Qt::Key_unknown;
            Key(EditBox(), key, Qt::NoModifier, QString(c));
        }
    }

    // What the file holds, through a connection of its own.
    std::string FileText(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string result = "<none>";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                result = t ? std::string((const char*)t, (size_t)sqlite3_column_bytes(st, 0)) : "";
            } else {
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return result;
    }

    int FileInt(const std::string& sql) { return std::stoi(FileText(sql)); }

    CtablorawinDlg* dlg = nullptr;
};

// A reservation row for the SQL of OpenWindow: live, on service `service`,
// dated `date` ("2024-03-14").
inline std::string ReservationSql(const std::string& name, int people, int service,
                                  const std::string& date, const std::string& phone = "",
                                  const std::string& comment = "")
{
    return "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,"
           "deleted) values('" + name + "'," + std::to_string(people) + ",'" + phone + "','" +
           comment + "'," + std::to_string(service) + ",'" + date +
           " 00:00:00',DATETIME('NOW'),DATETIME('NOW'),0);";
}
