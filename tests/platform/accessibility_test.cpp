// The canvas as a screen reader finds it, queried in-process through Qt's
// accessibility API: the painted days, list rows, fields and buttons with
// their names, roles, values and states, in English and French, following
// the keyboard focus and changing with each paint.
#include "tests/platform/window_fixture.h"

#include "app/keys.h"

#include <QAccessible>

#include <string>
#include <vector>

namespace {

// On 14 March 2024 (today in the tests): Alice 2 and Bob 4 at the first
// service, and at the third a party of 60 that no table can seat.
std::string TheDay()
{
    return ReservationSql("Alice", 2, 1, "2024-03-14") + ReservationSql("Bob", 4, 1, "2024-03-14") +
           ReservationSql("Crowd", 60, 3, "2024-03-14");
}

struct Spoken {
    QAccessible::Role role;
    std::string name;
    std::string value;
};

class AccessibilityTest : public WindowTest {
protected:
    void KeyAndPaint(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = EditBox() ? static_cast<QWidget*>(EditBox()) : Window();
        Key(target, key, modifiers);
        Paint();
    }

    // The canvas as the window's accessible child.
    QAccessibleInterface* CanvasNode()
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window());
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        for (int i = 0; i < window->childCount(); i++) {
            QAccessibleInterface* child = window->child(i);
            if (child && child->role() == QAccessible::Canvas)
                return child;
        }
        std::string roles;
        for (int i = 0; i < window->childCount(); i++)
            roles += std::to_string(window->child(i) ? (int)window->child(i)->role() : -1) + " ";
        QAccessibleInterface* direct = QAccessible::queryAccessibleInterface(Canvas());
        ADD_FAILURE() << "the window has no canvas child: " << window->childCount() << " roles " << roles
                      << " canvas role " << (direct ? (int)direct->role() : -1) << " name "
                      << Canvas()->objectName().toStdString();
        return nullptr;
    }

    std::vector<Spoken> Children()
    {
        std::vector<Spoken> all;
        QAccessibleInterface* canvas = CanvasNode();
        if (!canvas)
            return all;
        for (int i = 0; i < canvas->childCount(); i++) {
            QAccessibleInterface* c = canvas->child(i);
            if (!c)
                continue;
            all.push_back(Spoken{c->role(), c->text(QAccessible::Name).toStdString(),
                                 c->text(QAccessible::Value).toStdString()});
        }
        return all;
    }

    QAccessibleInterface* ChildNamed(const std::string& name)
    {
        QAccessibleInterface* canvas = CanvasNode();
        for (int i = 0; canvas && i < canvas->childCount(); i++) {
            QAccessibleInterface* c = canvas->child(i);
            if (c && c->text(QAccessible::Name).toStdString() == name)
                return c;
        }
        return nullptr;
    }

    // Fails, listing what there is, when no child has that role and name
    // (and value, when one is given).
    void ExpectChild(QAccessible::Role role, const std::string& name, const char* value = nullptr)
    {
        std::string seen;
        for (const Spoken& s : Children()) {
            if (s.role == role && s.name == name && (!value || s.value == value))
                return;
            seen += "  [" + std::to_string((int)s.role) + "] " + s.name + " = " + s.value + "\n";
        }
        ADD_FAILURE() << "no child " << name << " of role " << (int)role << " among\n" << seen;
    }

    std::string FocusedName()
    {
        QAccessibleInterface* canvas = CanvasNode();
        QAccessibleInterface* focused = canvas ? canvas->focusChild() : nullptr;
        if (!focused)
            return "<none>";
        EXPECT_TRUE(focused->state().focused);
        return focused->text(QAccessible::Name).toStdString();
    }
};

struct LanguageCase {
    int language;
    const char* today;       // the selected day
    const char* tomorrow;
    const char* heading;     // the first service's heading row
    const char* alice;
    const char* bob;
    const char* copy;
    const char* nextMonth;
    const char* settings;
    const char* nameLabel;
    const char* peopleLabel;
    const char* serviceName;
};

const LanguageCase kLanguages[] = {
    {0, "Thursday 14 March 2024, 12pm 88 percent free, 7pm full", "Friday 15 March 2024",
     "12pm- Free 88%", "2 covers, Alice, tables 2", "4 covers, Bob, tables 4", "Copy", "Next month",
     "Settings", "Name", "People", "12pm"},
    {1, "Jeudi 14 Mars 2024, 12H 88 pour cent libres, 19H complet", "Vendredi 15 Mars 2024",
     "12H- 88% libre", "2 couverts, Alice, tables 2", "4 couverts, Bob, tables 4", "Copier",
     "Mois suivant", "R\xC3\xA9glages", "Nom", "Couv", "12H"},
};

// The painted row only marks a remark; the screen reader says it, after the
// tables, in the user's language.
TEST_F(AccessibilityTest, ARowWithARemarkSpeaksIt)
{
    const struct {
        int language;
        const char* withRemark;
        const char* without;
    } cases[] = {
        {0, "2 covers, Alice, tables 2, remark nut allergy", "4 covers, Bob, tables 4"},
        {1, "2 couverts, Alice, tables 2, remarque nut allergy", "4 couverts, Bob, tables 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14", "", "nut allergy") +
                       ReservationSql("Bob", 4, 1, "2024-03-14"),
                   c.language);
        ExpectChild(QAccessible::ListItem, c.withRemark);
        ExpectChild(QAccessible::ListItem, c.without);
        delete dlg;
        dlg = nullptr;
    }
}

TEST_F(AccessibilityTest, TheBookScreenSpeaksItsDaysRowsAndButtonsInTheUsersLanguage)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.language);
        OpenWindow(TheDay(), c.language);
        ExpectChild(QAccessible::Cell, c.today);
        ExpectChild(QAccessible::Cell, c.tomorrow);
        ExpectChild(QAccessible::Heading, c.heading);
        ExpectChild(QAccessible::ListItem, c.alice);
        ExpectChild(QAccessible::ListItem, c.bob);
        ExpectChild(QAccessible::Button, c.copy);
        ExpectChild(QAccessible::Button, c.nextMonth);
        ExpectChild(QAccessible::Button, c.settings);
        // The selected day is selected, and holds the focus before any key.
        QAccessibleInterface* today = ChildNamed(c.today);
        ASSERT_NE(today, nullptr);
        EXPECT_TRUE(today->state().selected);
        EXPECT_FALSE(ChildNamed(c.tomorrow)->state().selected);
        EXPECT_EQ(FocusedName(), c.today);
        // Where it is: the day cell's rectangle on the screen.
        const HitZone& cell = ui.dayCells.zones[13];
        ASSERT_EQ(cell.date.day, 14u);
        EXPECT_EQ(today->rect().topLeft(), Canvas()->mapToGlobal(QPoint(cell.left, cell.top)));
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
        ASSERT_EQ(remove(path.c_str()), 0);
    }
}

// In landscape the calendar shows two months; a day of the second speaks its
// own figures, not those of the same date in the first month.
TEST_F(AccessibilityTest, ADayOfTheSecondMonthSpeaksItsOwnFigures)
{
    OpenWindow(TheDay() + ReservationSql("Dupont", 8, 1, "2024-04-14"));
    // The window opens in landscape: March, then April.
    ASSERT_GE(Canvas()->width(), Canvas()->height());
    ASSERT_EQ(ui.viewMonth, 3u);
    ExpectChild(QAccessible::Cell, "Sunday 14 April 2024, 12pm 84 percent free");
}

// A screen reader asks what is under the pointer in the screen's coordinates.
// The window is placed away from the screen's corner so that the point of
// 4 March on the screen holds, in the canvas's own coordinates, 4 April: the
// answer is the day drawn under the pointer, 4 March.
TEST_F(AccessibilityTest, ThePointOnTheScreenFindsTheDayDrawnThere)
{
    OpenWindow(TheDay());
    auto centre = [](const HitZone& z) { return QPoint((z.left + z.right) / 2, (z.top + z.bottom) / 2); };
    const HitZone march4 = ui.dayCells.zones[3];
    const HitZone april4 = ui.dayCells.zones[31 + 3];
    ASSERT_EQ(march4.date.day, 4u);
    ASSERT_EQ(april4.date.day, 4u);
    ASSERT_EQ(april4.date.month, 4u);
    QPoint offset = centre(april4) - centre(march4);
    ASSERT_GT(offset.x(), 0);
    ASSERT_GT(offset.y(), 0);
    Window()->move(Window()->pos() + offset - Canvas()->mapToGlobal(QPoint(0, 0)));
    Paint();
    ASSERT_EQ(Canvas()->mapToGlobal(QPoint(0, 0)), offset);
    ASSERT_EQ(ui.dayCells.zones[3].left, march4.left);
    ASSERT_EQ(ui.dayCells.zones[3].top, march4.top);

    QAccessibleInterface* canvas = CanvasNode();
    ASSERT_NE(canvas, nullptr);
    QPoint pointer = Canvas()->mapToGlobal(centre(march4));
    QAccessibleInterface* pointed = canvas->childAt(pointer.x(), pointer.y());
    ASSERT_NE(pointed, nullptr);
    EXPECT_EQ(pointed->text(QAccessible::Name).toStdString(), "Monday 4 March 2024");
}

// The tree follows the keys: the focus moves with them, each paint names what
// it drew, and an opened reservation speaks its fields with their values.
TEST_F(AccessibilityTest, TheFocusAndTheTreeFollowTheKeys)
{
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.language);
        OpenWindow(TheDay(), c.language);
        KeyAndPaint(Qt::Key_Right);
        EXPECT_EQ(FocusedName(), c.tomorrow);
        EXPECT_TRUE(ChildNamed(c.tomorrow)->state().selected);
        // Tomorrow's list has no reservation; back to today and into the list.
        KeyAndPaint(Qt::Key_Left);
        KeyAndPaint(Qt::Key_Tab);
        EXPECT_EQ(FocusedName(), c.heading);
        KeyAndPaint(Qt::Key_Down);
        EXPECT_EQ(FocusedName(), c.alice);
        KeyAndPaint(Qt::Key_Return);
        ASSERT_EQ(ui.panel, Panel::EditReservation);
        ExpectChild(QAccessible::EditableText, c.nameLabel, "Alice");
        ExpectChild(QAccessible::SpinBox, c.peopleLabel, "2");
        ExpectChild(QAccessible::SpinBox, "Serv", c.serviceName);
        EXPECT_EQ(FocusedName(), c.nameLabel);
        // The list's rows are gone from the tree with the list.
        EXPECT_EQ(ChildNamed(c.alice), nullptr);
        // Stepping the covers changes the value spoken.
        while (!(ui.focusKind == (int)FocusKind::Field && ui.focusPayload == kFieldPeople))
            KeyAndPaint(Qt::Key_Tab);
        EXPECT_EQ(FocusedName(), c.peopleLabel);
        KeyAndPaint(Qt::Key_Up);
        ExpectChild(QAccessible::SpinBox, c.peopleLabel, "3");
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
        ASSERT_EQ(remove(path.c_str()), 0);
    }
}

// While the edit box is open it is the canvas's focused child, with the text
// being typed; the described items stay beside it.
TEST_F(AccessibilityTest, AnOpenEditBoxIsTheFocusedChildWithItsText)
{
    OpenWindow(TheDay());
    KeyAndPaint(Qt::Key_Tab);
    KeyAndPaint(Qt::Key_Down);
    KeyAndPaint(Qt::Key_Return);
    KeyAndPaint(Qt::Key_Return);
    ASSERT_NE(EditBox(), nullptr);
    EditBox()->setFocus();
    QApplication::processEvents();
    Type("-Marie");
    QAccessibleInterface* canvas = CanvasNode();
    ASSERT_NE(canvas, nullptr);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(EditBox());
    ASSERT_NE(box, nullptr);
    int index = canvas->indexOfChild(box);
    ASSERT_GE(index, 0);
    EXPECT_EQ(canvas->child(index), box);
    EXPECT_EQ(box->text(QAccessible::Value).toStdString(), "Alice-Marie");
    ExpectChild(QAccessible::EditableText, "Name", "Alice");
}

// The settings screens: the menu's buttons, a list's rows with their
// figures, and "Back" where the Cancel button reads so.
TEST_F(AccessibilityTest, TheSettingsScreensSpeakTheirButtonsAndRows)
{
    OpenWindow(TheDay());
    while (!(ui.focusKind == (int)FocusKind::Navigation && ui.focusPayload == kCmdSettings))
        KeyAndPaint(Qt::Key_Tab);
    KeyAndPaint(Qt::Key_Return);
    ASSERT_EQ(ui.screen, Screen::SettingsMenu);
    ExpectChild(QAccessible::Button, "Tables");
    ExpectChild(QAccessible::Button, "Services");
    ExpectChild(QAccessible::Button, "Back");
    // No day of the calendar, which this screen does not show.
    for (const Spoken& s : Children())
        EXPECT_NE(s.role, QAccessible::Cell) << s.name;
    while (!(ui.focusKind == (int)FocusKind::Button && ui.focusPayload == kCmdTables))
        KeyAndPaint(Qt::Key_Tab);
    KeyAndPaint(Qt::Key_Return);
    ASSERT_EQ(ui.screen, Screen::Tables);
    ExpectChild(QAccessible::ListItem, "duo, Capacity 2, Number 5");
    ExpectChild(QAccessible::ListItem, "octuor, Capacity 8, Number 3");
    ExpectChild(QAccessible::Button, "Add");
    EXPECT_EQ(FocusedName(), "duo, Capacity 2, Number 5");
}

// The Find screen speaks its field with what was typed, its results as their
// rows show them, and Back.
TEST_F(AccessibilityTest, TheFindScreenSpeaksItsFieldAndResults)
{
    OpenWindow(TheDay() + ReservationSql("Bobby", 3, 2, "2024-04-02", "0612"));
    KeyAndPaint(Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(EditBox(), nullptr);
    Type("bob");
    Paint(); // the repaint that the typing asks for
    KeyAndPaint(Qt::Key_Tab);
    ExpectChild(QAccessible::EditableText, "Find", "bob");
    ExpectChild(QAccessible::ListItem, "14 March 2024, 12pm, 4 covers, Bob");
    ExpectChild(QAccessible::ListItem, "2 April 2024, 1pm, 3 covers, Bobby, 0612");
    ExpectChild(QAccessible::Button, "Back");
    EXPECT_EQ(FocusedName(), "14 March 2024, 12pm, 4 covers, Bob");
    // The calendar under it is not spoken.
    for (const Spoken& s : Children())
        EXPECT_NE(s.role, QAccessible::Cell) << s.name;
}

} // namespace
