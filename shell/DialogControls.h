#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

// The dialogs built from standard controls name each control after its control id: the dialog
// and its tests find a control by QString::number(id).
namespace shell {

// The control, its object name set to the control id.
template <typename Control>
Control* named(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

inline QPushButton* button(const char* text, int id) { return named(new QPushButton(QString::fromUtf8(text)), id); }
inline QCheckBox* checkBox(const char* text, int id) { return named(new QCheckBox(QString::fromUtf8(text)), id); }
inline QRadioButton* radio(const char* text, int id) { return named(new QRadioButton(QString::fromUtf8(text)), id); }

}  // namespace shell
