/*
 * Reads a JSON file and, for each top-level key, finds the object of that name (the root itself or
 * a descendant) and sets each listed property from its JSON value. Any failure throws with the
 * file name in the message, and properties set before the failure stay set.
 */
#include "ui/LayoutVariant.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <stdexcept>

namespace {
[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}
} // namespace

void ApplyLayoutVariant(QObject& root, const QString& variantFile)
{
    QFile file(variantFile);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read layout variant %1").arg(variantFile));
    QJsonParseError error;
    const QJsonDocument variant = QJsonDocument::fromJson(file.readAll(), &error);
    // fromJson gives a null document on a parse error, so one check covers both bad syntax and a
    // top level that is not an object.
    if (!variant.isObject())
        Fail(QStringLiteral("Layout variant %1: %2").arg(variantFile, error.errorString()));

    const QJsonObject objects = variant.object();
    for (auto entry = objects.begin(); entry != objects.end(); ++entry) {
        QObject* target =
            entry.key() == root.objectName() ? &root : root.findChild<QObject*>(entry.key());
        if (!target)
            Fail(QStringLiteral("Layout variant %1: no object %2").arg(variantFile, entry.key()));
        const QJsonObject properties = entry.value().toObject();
        for (auto p = properties.begin(); p != properties.end(); ++p) {
            const QByteArray name = p.key().toUtf8();
            // The declared-property check keeps an unknown name from being added as a dynamic
            // property; setProperty also fails when the value cannot convert.
            if (target->metaObject()->indexOfProperty(name.constData()) < 0 ||
                !target->setProperty(name.constData(), p.value().toVariant()))
                Fail(QStringLiteral("Layout variant %1: cannot set %2.%3")
                         .arg(variantFile, entry.key(), p.key()));
        }
    }
}
