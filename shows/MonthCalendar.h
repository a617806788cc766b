#pragma once

#include <QDate>
#include <QRect>
#include <QWidget>

#include <functional>

namespace shows {

// A month calendar that selects a range of days: a click selects one day, a drag runs the
// range from the pressed day to the day under the pointer, and a click with Shift runs it from
// the anchor (the last day clicked alone, or the one the owner sets) to the clicked day. The
// range is painted by the calendar itself; days outside the limits are shown dimmed and cannot
// be chosen. The arrows at the top (and Page Up / Page Down) show the previous or next month
// within the limits.
//
// The owner hears of every change of the selection while the button is held (onChanged) and of
// the finished choice when it is let go (onSelected), and may set the selection again from
// there.
class MonthCalendar : public QWidget {
public:
    // The most days one selection holds.
    static constexpr int kMaxSelectionDays = 366;

    explicit MonthCalendar(QWidget* parent = nullptr);

    // The first and last day that can be chosen; the month on show is brought inside them.
    void setLimits(const QDate& first, const QDate& last);
    QDate firstLimit() const { return m_first; }
    QDate lastLimit() const { return m_last; }

    // The selection, ordered and cut to kMaxSelectionDays; the month on show stays.
    void setSelection(const QDate& begin, const QDate& end);
    QDate selectionBegin() const { return m_begin; }
    QDate selectionEnd() const { return m_end; }
    void setAnchor(const QDate& anchor) { m_anchor = anchor; }
    // The day drawn framed.
    void setToday(const QDate& today);
    QDate anchor() const { return m_anchor; }

    // The month on show (its first day), kept within the limits.
    void showMonth(int year, int month);
    QDate shownMonth() const { return m_month; }
    void showNextMonth();
    void showPreviousMonth();

    // Where a day is drawn and which day lies under a point (invalid outside the day grid), in
    // the widget's coordinates; for tests as for the mouse.
    QRect dayRect(const QDate& day) const;
    QDate dayAt(const QPoint& point) const;
    QRect previousArrowRect() const;
    QRect nextArrowRect() const;

    // The selection changed while the user chose.
    std::function<void()> onChanged;
    // The user chose a day or a range: its first and last day, the day let go over (or
    // clicked), and whether Shift was held.
    std::function<void(const QDate& begin, const QDate& end, const QDate& clicked, bool shift)> onSelected;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int cellWidth() const;
    int cellHeight() const;
    int headerHeight() const;
    // The first day of the six weeks on show (a Sunday).
    QDate gridStart() const;
    bool choosable(const QDate& day) const;
    // The range from one day to another, ordered and cut to kMaxSelectionDays at the far end.
    void selectFromTo(const QDate& from, const QDate& to);

    QDate m_first;
    QDate m_last;
    QDate m_month;
    QDate m_begin;
    QDate m_end;
    QDate m_anchor;
    QDate m_today;
    // The day pressed while the button is held, and the day the pointer is over.
    QDate m_pressed;
    QDate m_over;
    bool m_shiftPress = false;
};

}  // namespace shows
