#pragma once

#include <QString>

class QObject;

// A layout variant is a JSON object of objects: for each object name, the properties
// whose values replace the master layout's. The root object is matched by its own name,
// the others among its descendants. Throws std::runtime_error when the variant cannot be
// read or names an object or property that the layout does not have.
void ApplyLayoutVariant(QObject& root, const QString& variantFile);
