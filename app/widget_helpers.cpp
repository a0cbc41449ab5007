#include "app/widget_helpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace zr45 {

QLabel* label_at(QWidget* parent, const char* text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

QGroupBox* group_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(geometry);
    return g;
}

QLineEdit* edit_at(QWidget* parent, const char* name, QRect geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    return e;
}

QCheckBox* check_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(geometry);
    return c;
}

QPixmap picture(const char* resource) { return QPixmap(QString(":/images/") + resource); }

}  // namespace zr45
