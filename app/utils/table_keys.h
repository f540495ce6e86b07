#pragma once
// Row keys in the owner's order with their index, made where the owner makes its list (on any
// thread, as long as one thread at a time uses it): a table takes them as they are, without going
// over a long list on the main thread. A key given twice is one row. Widget-free, so that a holder
// can make them with its list.

#include <QHash>
#include <QString>
#include <QStringList>

class QVTable;

class QVTableKeys {
public:
    QVTableKeys() = default;
    explicit QVTableKeys(const QStringList& keys);
    const QStringList& keys() const { return keys_; }
    int size() const { return int(keys_.size()); }

private:
    friend class QVTable;
    QStringList keys_;
    QHash<QString, int> rowOf_;
};
