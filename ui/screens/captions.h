#pragma once

// Caption resources composed at run time. Design tables hold C strings, so a
// composed name is kept here, in one pool, for the whole run.

#include <QString>

namespace velmo::screens
{

const char *keptCaption(const QString &text);

// The text a caption resource names: the whole file, or with "#n" its line n.
QString captionText(const QString &resource);

// Line `line` (from 0) of a text resource: ":/text/x.txt#n".
const char *resourceLine(const char *resource, int line);

} // namespace velmo::screens
