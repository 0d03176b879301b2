// Fuzz target of the points-of-interest reader: any bytes; every line read
// has its fields, and no open line is left behind.
#include "Require.h"
#include "map/geo/PoiLoader.h"

#include <QStandardItemModel>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PoiLoader loader;
    std::unique_ptr<QStandardItemModel> model(loader.model);
    loader.parse(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    require(loader.row.isEmpty());
    for (int r = 0; r < model->rowCount(); ++r)
        require(model->item(r, 0) != nullptr);
    return 0;
}
