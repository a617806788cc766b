#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "TwoScreens.h"
#include "platform/DialogPlacement.h"
#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"

using platform::placeInside;

namespace {

// A dialog whose layout takes its final size only when it first shows, as the image editor's
// picture view does.
class GrowingDialog : public QDialog {
public:
    explicit GrowingDialog(QSize body, QWidget* owner = nullptr) : QDialog(owner), m_body(body)
    {
        auto* column = new QVBoxLayout(this);
        m_part = new QWidget;
        column->addWidget(m_part);
        ok = new QPushButton(QStringLiteral("OK"));
        column->addWidget(ok);
    }
    void grow(QSize body) { m_part->setFixedSize(body); }

    QPushButton* ok;

protected:
    void showEvent(QShowEvent* event) override
    {
        grow(m_body);
        QDialog::showEvent(event);
    }

private:
    QWidget* m_part;
    QSize m_body;
};

QRect available(int screen) { return QGuiApplication::screens().at(screen)->availableGeometry(); }

// The window's frame whole inside the screen's available area.
::testing::AssertionResult wholeOn(const QWidget& window, int screen)
{
    const QRect frame = window.frameGeometry();
    if (window.screen() == QGuiApplication::screens().at(screen) && available(screen).contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame at (" << frame.x() << ", " << frame.y() << ") " << frame.width()
                                         << " x " << frame.height() << " is not whole on screen " << screen;
}

// How far apart two centres lie (an odd size cannot be centred to the pixel).
int offCentre(const QRect& a, const QRect& b)
{
    const QPoint d = a.center() - b.center();
    return std::max(std::abs(d.x()), std::abs(d.y()));
}

// An owner window on a screen, frameless, at the place given in that screen's coordinates.
std::unique_ptr<QWidget> ownerOn(int screen, QRect place)
{
    auto owner = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    owner->setGeometry(place.translated(available(screen).topLeft()));
    owner->show();
    QApplication::processEvents();
    return owner;
}

void showAndSettle(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

class DialogPlacement : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform did not take TwoScreens.json";
        platform::installDialogPlacement();
    }
};

}  // namespace

TEST(PlaceInside, CentresAndMovesWholeIntoTheArea)
{
    const QRect wide(0, 0, 1280, 1024);
    const QRect beside(1280, 0, 1024, 768);
    struct Case {
        const char* name;
        QSize frame;
        QPoint centre;
        QRect area;
        QRect placed;
    };
    const Case cases[] = {
        {"centred where it fits", {200, 100}, {640, 512}, wide, {540, 462, 200, 100}},
        {"back from the right edge", {1066, 810}, {1006, 471}, wide, {214, 66, 1066, 810}},
        {"back from the bottom edge", {300, 200}, {640, 1000}, wide, {490, 824, 300, 200}},
        {"back from the left and top edges", {300, 200}, {20, 30}, wide, {0, 0, 300, 200}},
        {"larger than the area: its top-left corner stays in it", {1400, 1100}, {640, 512}, wide, {0, 0, 1400, 1100}},
        {"on a screen beside the first", {400, 300}, {1290, 10}, beside, {1280, 0, 400, 300}},
        {"the area's full size fits exactly", {1024, 768}, {1792, 384}, beside, beside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeInside(c.frame, c.centre, c.area), c.placed) << c.name;
}

TEST_F(DialogPlacement, ADialogSizedAsItShowsLiesWholeAndCentredOnTheScreen)
{
    // Qt would centre it for the size it has before its show handling grows it.
    GrowingDialog dialog(QSize(1000, 800));
    showAndSettle(dialog);
    EXPECT_GE(dialog.width(), 1000);
    EXPECT_TRUE(wholeOn(dialog, 0));
    EXPECT_LE(offCentre(dialog.frameGeometry(), available(0)), 1);
}

TEST_F(DialogPlacement, ADialogStandsOverItsOwnerOnTheOwnersScreen)
{
    const std::unique_ptr<QWidget> owner = ownerOn(1, QRect(100, 50, 800, 600));
    GrowingDialog centred(QSize(500, 400), owner.get());
    showAndSettle(centred);
    EXPECT_TRUE(wholeOn(centred, 1));
    EXPECT_LE(offCentre(centred.frameGeometry(), owner->frameGeometry()), 1);

    // An owner at the screen's edge: the dialog stays whole on that screen, not across two.
    owner->setGeometry(QRect(QPoint(available(1).right() - 300, 500), QSize(300, 200)));
    GrowingDialog atEdge(QSize(700, 500), owner.get());
    showAndSettle(atEdge);
    EXPECT_TRUE(wholeOn(atEdge, 1));
    EXPECT_EQ(atEdge.frameGeometry().right(), available(1).right());
    EXPECT_EQ(atEdge.frameGeometry().bottom(), available(1).bottom());
}

TEST_F(DialogPlacement, ADialogLargerThanTheScreenShrinksAsFarAsItsLayoutLets)
{
    const std::unique_ptr<QWidget> owner = ownerOn(1, QRect(0, 0, 400, 300));

    // A text field gives way: the whole dialog fits.
    QDialog flexible(owner.get());
    auto* column = new QVBoxLayout(&flexible);
    column->addWidget(new QPlainTextEdit);
    column->addWidget(new QPushButton(QStringLiteral("OK")));
    flexible.resize(1500, 1200);
    showAndSettle(flexible);
    EXPECT_TRUE(wholeOn(flexible, 1));

    // A part that cannot shrink: the title and first controls stay on the screen.
    GrowingDialog rigid(QSize(1200, 900), owner.get());
    showAndSettle(rigid);
    EXPECT_EQ(rigid.frameGeometry().topLeft(), available(1).topLeft());
}

TEST_F(DialogPlacement, ADialogThatGrowsWhileShownIsMovedBackWholeOntoTheScreen)
{
    GrowingDialog dialog(QSize(300, 200));
    showAndSettle(dialog);
    ASSERT_TRUE(wholeOn(dialog, 0));
    dialog.grow(QSize(1100, 900));
    QApplication::processEvents();
    EXPECT_GE(dialog.height(), 900);
    EXPECT_TRUE(wholeOn(dialog, 0));
}

TEST_F(DialogPlacement, AWindowTheProgramPutInPlaceKeepsIt)
{
    GrowingDialog placedByProgram(QSize(300, 200));
    placedByProgram.move(30, 40);
    showAndSettle(placedByProgram);
    EXPECT_EQ(placedByProgram.pos(), QPoint(30, 40));

    // Full screen covers the screen, frame and all.
    platform::SurfaceDialog screen;
    screen.resize(640, 480);
    platform::FullScreenHost host;
    host.enter(screen);
    showAndSettle(screen);
    EXPECT_EQ(screen.geometry(), platform::FullScreenHost::primaryScreenRect());

    // A placed dialog moved while shown keeps that place when it shows again.
    GrowingDialog moved(QSize(300, 200));
    showAndSettle(moved);
    moved.move(100, 120);
    moved.hide();
    showAndSettle(moved);
    EXPECT_EQ(moved.pos(), QPoint(100, 120));
}

TEST_F(DialogPlacement, ABitmapScreenOfTheScreensWidthStartsAtItsLeftEdge)
{
    // The main screen's size on a screen of 1024 x 768.
    const std::unique_ptr<QWidget> owner = ownerOn(1, QRect(0, 0, 1024, 740));
    owner->hide();
    platform::SurfaceDialog screen(owner.get());
    screen.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    screen.setFixedSize(1024, 740);
    showAndSettle(screen);
    EXPECT_TRUE(wholeOn(screen, 1));
    EXPECT_EQ(screen.geometry(), QRect(available(1).left(), 14, 1024, 740));
}

TEST_F(DialogPlacement, AMessageBoxFittedToItsTextWhenItShowsIsCentredOverItsOwner)
{
    const std::unique_ptr<QWidget> owner = ownerOn(0, QRect(200, 100, 900, 700));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvane"),
                    QStringLiteral("The following characters cannot be used in the subject name: "
                                   "\\ / ? * : \" < > | and a few more words to make the box wide"),
                    QMessageBox::Ok, owner.get());
    showAndSettle(box);
    EXPECT_TRUE(wholeOn(box, 0));
    EXPECT_LE(offCentre(box.frameGeometry(), owner->frameGeometry()), 1);
}

namespace {

// A dialog of a column of check boxes in a group, with OK and Cancel under it: taller the more
// rows it has, and nothing in it that gives way.
class ColumnDialog : public QDialog {
public:
    ColumnDialog(int rows, QWidget* owner) : QDialog(owner)
    {
        auto* group = new QGroupBox(QStringLiteral("Days"));
        auto* column = new QVBoxLayout(group);
        for (int i = 0; i < rows; ++i)
            column->addWidget(new QCheckBox(QStringLiteral("Saturdays %1").arg(i)));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        ok = new QPushButton(QStringLiteral("OK"));
        buttons->addWidget(ok);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
        auto* all = new QVBoxLayout(this);
        all->addWidget(group);
        all->addLayout(buttons);
        last = findChildren<QCheckBox*>().last();
    }
    QPushButton* ok;
    QCheckBox* last;
};

QRect globalRect(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

}  // namespace

TEST_F(DialogPlacement, ADialogTallerThanTheScreenClosesUpAndThenTakesSmallerTextUntilItFits)
{
    const std::unique_ptr<QWidget> owner = ownerOn(1, QRect(0, 0, 400, 300));
    // The programs' dialogs' text: a size in pixels (shell/DialogLook.h).
    const QFont programs = QApplication::font();
    QFont text13 = programs;
    text13.setPixelSize(13);
    QApplication::setFont(text13);
    const int ownText = 13;
    bool closedUpOnly = false;
    bool smallerText = false;
    // From a column that fits to one that cannot fit at any size the rule allows.
    for (int rows = 10; rows <= 60; rows += 2) {
        SCOPED_TRACE(rows);
        ColumnDialog dialog(rows, owner.get());
        dialog.layout()->activate();
        const int ownSpacing = dialog.findChild<QGroupBox*>()->layout()->spacing();
        const bool fitsAsItIs = dialog.minimumSize().height() <= platform::dialogRoom(dialog).height();
        showAndSettle(dialog);
        const int text = dialog.font().pixelSize();
        const int spacing = dialog.findChild<QGroupBox*>()->layout()->spacing();
        if (fitsAsItIs) {
            EXPECT_EQ(text, ownText) << "a dialog that fits keeps its text";
            EXPECT_EQ(spacing, ownSpacing) << "and its spacing";
        }
        EXPECT_GE(text, ownText * platform::kSmallestTextShare);
        if (!wholeOn(dialog, 1)) {
            // Even the smallest text does not bring it in: its title and first controls stay.
            EXPECT_EQ(text, int(std::ceil(ownText * platform::kSmallestTextShare)));
            EXPECT_EQ(dialog.frameGeometry().top(), available(1).top());
            EXPECT_GE(dialog.frameGeometry().left(), available(1).left());
            continue;
        }
        closedUpOnly = closedUpOnly || (!fitsAsItIs && text == ownText);
        smallerText = smallerText || text < ownText;
        EXPECT_TRUE(available(1).contains(globalRect(*dialog.ok)));
        EXPECT_TRUE(available(1).contains(globalRect(*dialog.last)));
        EXPECT_EQ(dialog.childAt(dialog.ok->geometry().center()), dialog.ok) << "OK can be clicked";
    }
    QApplication::setFont(programs);
    EXPECT_TRUE(closedUpOnly) << "some columns fit once closed up";
    EXPECT_TRUE(smallerText) << "some fit only with smaller text";
}
