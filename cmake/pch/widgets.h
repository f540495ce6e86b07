// Precompiled for the controls and screens: the state holders' set and the usual widget headers.
#pragma once

#include "core.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>
