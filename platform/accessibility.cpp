// The canvas's items as Qt accessibility interfaces: the canvas widget gets an
// interface whose children are the items the program described for its last
// paint (then the canvas's real child widgets: the edit box while it is
// open). The children are a fixed set of slots, made once, that read the
// current description when asked, so the tree changes with each paint
// without interfaces coming and going.
#include "platform/accessibility.h"
#include "platform/platform.h"
#include "platform/qt_keys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

enum { kAccessibleItemsCapacity = 200 };

// The description of the last paint, made when first asked after it.
static PlatformDescribeItems gDescribe;
static PlatformAccessibleItem gItems[kAccessibleItemsCapacity];
static int gItemCount;
static int gItemsStale = 1;
static int gLastFocused = -1;  // the item last announced as focused
// The canvas whose items these are (null while there is none).
static QPointer<QWidget> gAccessibleCanvas;

static void RefreshItems(void)
{
    if (!gItemsStale)
        return;
    gItemsStale = 0;
    gItemCount = gDescribe ? gDescribe(gItems, kAccessibleItemsCapacity) : 0;
    if (gItemCount < 0)
        gItemCount = 0;
    if (gItemCount > kAccessibleItemsCapacity)
        gItemCount = kAccessibleItemsCapacity;
}

static QString FromCp1252(const char* text)
{
    QString s;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        s.append(QChar((char16_t)PlatformCp1252ToCodePoint(*p)));
    return s;
}

static int FocusedItem(void)
{
    RefreshItems();
    for (int i = 0; i < gItemCount; i++) {
        if (gItems[i].focused)
            return i;
    }
    return -1;
}

// One slot: the item at `index` of the current description.
class ItemAccessible : public QAccessibleInterface {
public:
    explicit ItemAccessible(int index) : index_(index) {}

    bool isValid() const override
    {
        RefreshItems();
        return gAccessibleCanvas && index_ < gItemCount;
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return gAccessibleCanvas ? gAccessibleCanvas->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return gAccessibleCanvas ? QAccessible::queryAccessibleInterface(gAccessibleCanvas.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const PlatformAccessibleItem* item = Item();
        if (!item)
            return QString();
        if (t == QAccessible::Name)
            return FromCp1252(item->name);
        if (t == QAccessible::Value)
            return FromCp1252(item->value);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const PlatformAccessibleItem* item = Item();
        if (!item || !gAccessibleCanvas)
            return QRect();
        QPoint topLeft = gAccessibleCanvas->mapToGlobal(QPoint(item->left, item->top));
        return QRect(topLeft, QSize(item->right - item->left + 1, item->bottom - item->top + 1));
    }

    QAccessible::Role role() const override
    {
        const PlatformAccessibleItem* item = Item();
        switch (item ? item->role : -1) {
        case kAccessibleDay: return QAccessible::Cell;
        case kAccessibleHeading: return QAccessible::Heading;
        case kAccessibleRow: return QAccessible::ListItem;
        case kAccessibleButton: return QAccessible::Button;
        case kAccessibleTextField: return QAccessible::EditableText;
        case kAccessibleSpinner: return QAccessible::SpinBox;
        case kAccessibleAlert: return QAccessible::AlertMessage;
        case kAccessibleStaticText: return QAccessible::StaticText;
        default: return QAccessible::NoRole;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const PlatformAccessibleItem* item = Item();
        if (!item) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = item->focused != 0;
        if (item->role == kAccessibleDay) {
            s.selectable = true;
            s.selected = item->selected != 0;
        }
        return s;
    }

private:
    const PlatformAccessibleItem* Item() const
    {
        RefreshItems();
        return index_ < gItemCount ? &gItems[index_] : nullptr;
    }

    int index_;
};

// The slots, made on first use and registered with Qt, which owns them.
static ItemAccessible* gSlots[kAccessibleItemsCapacity];

static QAccessibleInterface* SlotAt(int index)
{
    if (index < 0 || index >= kAccessibleItemsCapacity)
        return nullptr;
    if (!gSlots[index]) {
        gSlots[index] = new ItemAccessible(index);
        QAccessible::registerAccessibleInterface(gSlots[index]);
    }
    return gSlots[index];
}

// The canvas: the described items first, then its child widgets.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

    int childCount() const override
    {
        RefreshItems();
        return gItemCount + QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        RefreshItems();
        if (index < 0)
            return nullptr;
        if (index < gItemCount)
            return SlotAt(index);
        return QAccessibleWidget::child(index - gItemCount);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        RefreshItems();
        for (int i = 0; i < gItemCount; i++) {
            if (gSlots[i] && gSlots[i] == child)
                return i;
        }
        int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : gItemCount + widgetIndex;
    }

    QAccessibleInterface* focusChild() const override
    {
        // An open edit box has the real focus.
        if (QAccessibleInterface* box = QAccessibleWidget::focusChild())
            return box;
        int i = FocusedItem();
        return i >= 0 ? SlotAt(i) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        RefreshItems();
        QPoint p = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < gItemCount; i++) {
            const PlatformAccessibleItem* item = &gItems[i];
            if (item->left <= p.x() && p.x() <= item->right && item->top <= p.y() && p.y() <= item->bottom)
                return SlotAt(i);
        }
        return QAccessibleWidget::childAt(x, y);
    }
};

static QAccessibleInterface* MakeCanvasAccessible(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || object->objectName() != QLatin1String(kCanvasObjectName))
        return nullptr;
    QWidget* canvas = static_cast<QWidget*>(object);
    gAccessibleCanvas = canvas;
    gItemsStale = 1;
    gLastFocused = -1;
    return new CanvasAccessible(canvas);
}

// After the toolkit's application has installed its own factories (the last
// installed is asked first, and the widgets' own would make the canvas a
// plain widget), and before anything has asked about the canvas.
void InstallCanvasAccessibility(void)
{
    static int installed;
    if (installed)
        return;
    installed = 1;
    QAccessible::installFactory(MakeCanvasAccessible);
}

void PlatformSetAccessibleDescriber(PlatformDescribeItems describe)
{
    gDescribe = describe;
    gItemsStale = 1;
}

void PlatformAccessibleItemsChanged(void)
{
    gItemsStale = 1;
    // Describing costs a little: only for a listener, and only for the
    // canvas it has asked about.
    if (!QAccessible::isActive() || !gAccessibleCanvas)
        return;
    QAccessibleEvent reorder(gAccessibleCanvas.data(), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    int focused = FocusedItem();
    if (focused >= 0 && focused != gLastFocused) {
        QAccessibleEvent focus(SlotAt(focused), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    gLastFocused = focused;
}
