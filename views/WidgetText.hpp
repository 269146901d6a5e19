// The one conversion of class-file text into the widgets' strings.
#ifndef QUILLON_VIEWS_WIDGETTEXT_HPP
#define QUILLON_VIEWS_WIDGETTEXT_HPP

#include <QString>

#include <string>

// Decodes `bytes` as Java's modified UTF-8 (see ModifiedUtf8.hpp).
QString toWidgetText(const std::string& bytes);

#endif
