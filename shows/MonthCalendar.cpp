/*
 * A month-view date picker that draws a header with the month, the year and two arrows, a row of
 * day names, and a fixed grid of six Sunday-first weeks. Optional first and last limits bound
 * which month can be shown and which days can be picked. A selection is a begin and end date whose
 * length selectFromTo caps. A left press on a day starts a selection (from the earlier anchor when
 * Shift is held), dragging extends it and calls onChanged, and the release reports the range, the
 * day last under the pointer and the Shift state through onSelected.
 */
#include "shows/MonthCalendar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace shows {

namespace {

// Six rows fit any month: a 31-day month starting on a Saturday begins at grid offset 6 and ends
// at offset 36, which is in row 5, the last one.
constexpr int kWeeks = 6;
constexpr int kDaysPerWeek = 7;
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[kDaysPerWeek] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Shown months and limits are compared through their first days, so a limit falling mid-month
// still allows that whole month to be shown.
QDate firstOfMonth(const QDate& day) { return QDate(day.year(), day.month(), 1); }

}  // namespace

MonthCalendar::MonthCalendar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Re-running showMonth pulls the shown month back inside the new limits; the current selection is
// left as it is.
void MonthCalendar::setLimits(const QDate& first, const QDate& last)
{
    m_first = first;
    m_last = last;
    if (m_month.isValid())
        showMonth(m_month.year(), m_month.month());
    update();
}

void MonthCalendar::setToday(const QDate& today)
{
    m_today = today;
    update();
}

// If either end is invalid, the selection is cleared. Otherwise the ends may come in either order,
// and the length cap is counted from the earlier date.
void MonthCalendar::setSelection(const QDate& begin, const QDate& end)
{
    if (!begin.isValid() || !end.isValid()) {
        m_begin = m_end = QDate();
    } else {
        selectFromTo(std::min(begin, end), std::max(begin, end));
    }
    update();
}

// A date that does not exist leaves the shown month unchanged. The last limit is applied before
// the first, so if the limits cross, the first limit's month wins.
void MonthCalendar::showMonth(int year, int month)
{
    QDate wanted(year, month, 1);
    if (!wanted.isValid())
        return;
    if (m_last.isValid() && wanted > firstOfMonth(m_last))
        wanted = firstOfMonth(m_last);
    if (m_first.isValid() && wanted < firstOfMonth(m_first))
        wanted = firstOfMonth(m_first);
    m_month = wanted;
    update();
}

// Paging past a limit does nothing visible, because showMonth clamps the target back to the month
// already shown.
void MonthCalendar::showNextMonth()
{
    const QDate next = m_month.addMonths(1);
    showMonth(next.year(), next.month());
}

void MonthCalendar::showPreviousMonth()
{
    const QDate previous = m_month.addMonths(-1);
    showMonth(previous.year(), previous.month());
}

// Every cell is as wide as "Wed" plus 14 pixels of padding. All sizes follow the current font, and
// sizeHint adds the frame, the header, the day-name row and six week rows.
int MonthCalendar::cellWidth() const { return fontMetrics().horizontalAdvance(QStringLiteral("Wed")) + 14; }

int MonthCalendar::cellHeight() const { return fontMetrics().height() + 8; }

int MonthCalendar::headerHeight() const { return fontMetrics().height() + 14; }

QSize MonthCalendar::sizeHint() const
{
    return QSize(cellWidth() * kDaysPerWeek + 2, headerHeight() + cellHeight() * (kWeeks + 1) + 4);
}

// Example: if the month begins on a Wednesday, dayOfWeek is 3, so the grid starts 3 days earlier
// on a Sunday. If it begins on a Sunday, 7 % 7 is 0 and the grid starts on the first itself.
QDate MonthCalendar::gridStart() const
{
    // Qt counts Monday as 1 and Sunday as 7; the weeks here begin on a Sunday.
    return m_month.addDays(-(m_month.dayOfWeek() % kDaysPerWeek));
}

// An invalid limit leaves that side unbounded.
bool MonthCalendar::choosable(const QDate& day) const
{
    return day.isValid() && (!m_first.isValid() || day >= m_first) && (!m_last.isValid() || day <= m_last);
}

QRect MonthCalendar::previousArrowRect() const { return QRect(1, 1, headerHeight(), headerHeight() - 2); }

QRect MonthCalendar::nextArrowRect() const
{
    return QRect(width() - headerHeight() - 1, 1, headerHeight(), headerHeight() - 2);
}

// The row is shifted by one to skip the day-name row, and 2 pixels are added for the line under
// it. Example: offset 9 gives row 1, column 2. Days outside the 42-day grid get an empty
// rectangle.
QRect MonthCalendar::dayRect(const QDate& day) const
{
    if (!m_month.isValid() || !day.isValid())
        return {};
    const qint64 offset = gridStart().daysTo(day);
    if (offset < 0 || offset >= kWeeks * kDaysPerWeek)
        return {};
    const int row = int(offset / kDaysPerWeek);
    const int column = int(offset % kDaysPerWeek);
    return QRect(1 + column * cellWidth(), headerHeight() + (row + 1) * cellHeight() + 2, cellWidth(), cellHeight());
}

// This is the inverse of dayRect. Points in the header, in the day-name row, or to the right of or
// below the grid give an invalid date, which choosable rejects.
QDate MonthCalendar::dayAt(const QPoint& point) const
{
    if (!m_month.isValid())
        return {};
    const int top = headerHeight() + cellHeight() + 2;
    if (point.x() < 1 || point.y() < top)
        return {};
    const int column = (point.x() - 1) / cellWidth();
    const int row = (point.y() - top) / cellHeight();
    if (column >= kDaysPerWeek || row >= kWeeks)
        return {};
    return gridStart().addDays(row * kDaysPerWeek + column);
}

// The from date is kept and to is clamped so that the range holds at most kMaxSelectionDays days,
// counting both ends, in either direction. The stored ends are then put in order.
void MonthCalendar::selectFromTo(const QDate& from, const QDate& to)
{
    QDate last = to;
    const qint64 span = from.daysTo(to);
    if (span >= kMaxSelectionDays)
        last = from.addDays(kMaxSelectionDays - 1);
    else if (span <= -kMaxSelectionDays)
        last = from.addDays(-(kMaxSelectionDays - 1));
    m_begin = std::min(from, last);
    m_end = std::max(from, last);
}

void MonthCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a disabled widget the whole palette comes from the Disabled group. The dim colour always
    // comes from the Disabled text colour.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor base = palette().color(group, QPalette::Base);
    const QColor text = palette().color(group, QPalette::Text);
    const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightText = palette().color(group, QPalette::HighlightedText);
    const QColor frame = palette().color(group, QPalette::Mid);

    painter.fillRect(rect(), base);
    painter.setPen(frame);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_month.isValid())
        return;

    // The month and year between the two arrows; an arrow with no month behind it is dimmed.
    const QRect header(0, 0, width(), headerHeight());
    painter.setPen(text);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(header, Qt::AlignCenter,
                     QStringLiteral("%1 %2").arg(QLatin1String(kMonthNames[m_month.month() - 1])).arg(m_month.year()));
    painter.setFont(font());
    const auto arrow = [&](const QRect& box, bool left, bool active) {
        const QPointF centre = QRectF(box).center();
        const double w = box.height() * 0.18;
        QPainterPath path;
        path.moveTo(centre.x() + (left ? w : -w), centre.y() - 2 * w);
        path.lineTo(centre.x() + (left ? -w : w), centre.y());
        path.lineTo(centre.x() + (left ? w : -w), centre.y() + 2 * w);
        path.closeSubpath();
        painter.fillPath(path, active ? text : dim);
    };
    // An arrow is dimmed exactly when showMonth would refuse to move past the shown month.
    arrow(previousArrowRect(), true, !m_first.isValid() || m_month > firstOfMonth(m_first));
    arrow(nextArrowRect(), false, !m_last.isValid() || m_month < firstOfMonth(m_last));

    // The names of the days, over a line.
    for (int column = 0; column < kDaysPerWeek; ++column) {
        const QRect cell(1 + column * cellWidth(), headerHeight() + 2, cellWidth(), cellHeight());
        painter.setPen(text);
        painter.drawText(cell, Qt::AlignCenter, QLatin1String(kDayNames[column]));
    }
    painter.setPen(frame);
    const int lineY = headerHeight() + cellHeight() + 1;
    painter.drawLine(4, lineY, width() - 5, lineY);

    // The days: the range filled, today framed, days of other months or outside the limits dim.
    const QDate start = gridStart();
    for (int i = 0; i < kWeeks * kDaysPerWeek; ++i) {
        const QDate day = start.addDays(i);
        const QRect cell = dayRect(day);
        const bool selected = m_begin.isValid() && day >= m_begin && day <= m_end;
        if (selected) {
            QRect fill = cell.adjusted(0, 1, 0, -1);
            painter.fillRect(fill, highlight);
        }
        if (day == m_today) {
            painter.setPen(QPen(selected ? highlightText : highlight, 1.5));
            painter.drawRoundedRect(QRectF(cell).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
        }
        const bool sameMonth = day.month() == m_month.month();
        QColor colour = selected ? highlightText : text;
        // Selected days keep the highlight text colour even when they belong to another month or
        // lie outside the limits.
        if (!choosable(day) || !sameMonth)
            colour = selected ? highlightText : dim;
        painter.setPen(colour);
        painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(highlight, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

// Arrows are tested before days. Pressing a day outside the limits, or outside the grid, records
// no press, so later moves and the release are ignored.
void MonthCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (previousArrowRect().contains(point)) {
        showPreviousMonth();
        return;
    }
    if (nextArrowRect().contains(point)) {
        showNextMonth();
        return;
    }
    const QDate day = dayAt(point);
    if (!choosable(day))
        return;
    m_shiftPress = event->modifiers().testFlag(Qt::ShiftModifier);
    m_pressed = day;
    m_over = day;
    // Shift extends the range from the existing anchor. A plain press makes the pressed day the
    // new anchor. onChanged fires on the press itself.
    if (m_shiftPress && m_anchor.isValid()) {
        selectFromTo(m_anchor, day);
    } else {
        m_anchor = day;
        selectFromTo(day, day);
    }
    update();
    if (onChanged)
        onChanged();
}

void MonthCalendar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed.isValid() || !(event->buttons() & Qt::LeftButton))
        return;
    QDate day = dayAt(event->position().toPoint());
    // Skipping the day already under the pointer means onChanged fires only when the range
    // actually changes.
    if (!choosable(day) || day == m_over)
        return;
    m_over = day;
    selectFromTo(m_shiftPress && m_anchor.isValid() ? m_anchor : m_pressed, day);
    update();
    if (onChanged)
        onChanged();
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed.isValid())
        return;
    // The press state is cleared before onSelected runs, so the callback sees a finished gesture.
    // m_over was set at the press, so clicked is the last day dragged over.
    const QDate clicked = m_over.isValid() ? m_over : m_pressed;
    const bool shift = m_shiftPress;
    m_pressed = QDate();
    m_over = QDate();
    m_shiftPress = false;
    if (onSelected)
        onSelected(m_begin, m_end, clicked, shift);
}

void MonthCalendar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageUp)
        showPreviousMonth();
    else if (event->key() == Qt::Key_PageDown)
        showNextMonth();
    else
        QWidget::keyPressEvent(event);
}

void MonthCalendar::changeEvent(QEvent* event)
{
    // EnabledChange swaps the colour group and FontChange resizes the cells; both need a repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

}  // namespace shows
