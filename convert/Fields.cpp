/*
 * Collects each field VisitFields finds into output, as views into input.
 */
#include "convert/Fields.h"

qsizetype Split(QStringView input, FieldList& output)
{
    output.clear();
    VisitFields(input, [&output](QStringView field) {
        output.push_back(field);
        return true;
    });
    return qsizetype(output.size());
}
