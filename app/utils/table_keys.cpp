#include "app/utils/table_keys.h"

QVTableKeys::QVTableKeys(const QStringList& keys) {
    keys_.reserve(keys.size());
    rowOf_.reserve(keys.size());
    for (const QString& k : keys) {
        const int row = int(keys_.size());
        int& slot = rowOf_[k]; // one look-up; the index grows only by a new key
        if (rowOf_.size() > row) {
            slot = row;
            keys_.append(k);
        }
    }
}
