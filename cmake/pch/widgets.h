// Precompiled for the widget targets: the non-widget set plus the widget headers most screens use.
#pragma once

#include "core.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>
