// Draws the main window offscreen at 1280 x 800 with sample content and saves it as PNG:
//   kestrune_screenshot OUTPUT.png
#include <QApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "app/CMainFrame.h"

namespace {

std::u16string Text(const char* text) { return QString::fromUtf8(text).toStdU16String(); }

void FillSample(CMainFrame& frame) {
  ui::ObjectTree& tree = frame.Tree();
  const ui::ItemHandle tables = tree.InsertFirst(ui::kNoItem, u"Tables");
  const char* names[] = {"Suppliers", "Shippers", "Products", "Orders", "Order Details", "Employees",
                         "Customers", "Categories"};
  ui::ItemHandle orders = ui::kNoItem;
  for (const char* name : names) {
    const ui::ItemHandle table = tree.InsertFirst(tables, Text(name));
    tree.SetChecked(table, true);
    if (std::string(name) == "Orders") orders = table;
  }
  const ui::ItemHandle indexes = tree.InsertFirst(orders, u"INDEXES");
  const ui::ItemHandle key = tree.InsertFirst(indexes, u"PrimaryKey");
  tree.InsertFirst(key, u"IsUnique : TRUE");
  tree.InsertFirst(key, u"IsPrimary : TRUE");
  tree.InsertFirst(key, u"Column Names : OrderID");
  const ui::ItemHandle queries = tree.InsertFirst(ui::kNoItem, u"QUERIES");
  for (const char* name : {"Sales by Year", "Order Subtotals", "Invoices"}) {
    tree.SetChecked(tree.InsertFirst(queries, Text(name)), true);
  }
  const ui::ItemHandle relations = tree.InsertFirst(ui::kNoItem, u"RELATIONSHIPS");
  tree.SetChecked(tree.InsertFirst(relations, u"RELATION : OrdersCustomers ||TABLES : Orders->Customers ||FIELDS : CustomerID->CustomerID \n"), true);
  tree.Expand(tables);
  tree.Expand(orders);
  tree.Expand(indexes);
  tree.Expand(queries);
  tree.Select(orders);

  ui::RecordGrid& grid = frame.Grid();
  const char* columns[] = {"OrderID", "CustomerID", "EmployeeID", "OrderDate", "ShipName", "ShipCity", "Freight"};
  for (int c = 0; c < 7; ++c) grid.InsertColumn(c, Text(columns[c]), c == 4 ? 220 : 130);
  const char* ships[] = {"Vins et alcools Chevalier", "Toms Spezialitäten", "Hanari Carnes", "Victuailles en stock",
                         "Suprêmes délices", "Chop-suey Chinese", "Richter Supermarkt", "Wellington Importadora"};
  const char* cities[] = {"Reims", "Münster", "Rio de Janeiro", "Lyon", "Charleroi", "Bern", "Genève", "Resende"};
  for (int r = 0; r < 24; ++r) {
    const int row = grid.InsertRow(r, QString::number(10248 + r).toStdU16String());
    grid.SetCell(row, 1, QStringLiteral("C%1").arg(100 + r * 7 % 90).toStdU16String());
    grid.SetCell(row, 2, QString::number(1 + r % 9).toStdU16String());
    grid.SetCell(row, 3, QStringLiteral("%1/%2/1996").arg(7 + r / 20).arg(4 + r % 27).toStdU16String());
    grid.SetCell(row, 4, Text(ships[r % 8]));
    grid.SetCell(row, 5, Text(cities[r % 8]));
    grid.SetCell(row, 6, QString::number(11.61 + r * 3.17, 'f', 2).toStdU16String());
    if (r == 5) grid.SetCell(row, 7, u"Deleted Record");
  }
  grid.Show(true);
  frame.SqlText().Show(false);

  ui::LogList& log = frame.Log();
  for (const char* line : {"/home/user/data/Northwind.mdb File is selected for recovery....",
                           "Standard Mode selected to scan the corrupt file.",
                           "File version \"Access(2000-2010)\" is selected.",
                           "User has selected \"Deleted records\" option.",
                           "Currently scanning data definition pages...", "Searching for Tables...",
                           "Listing Queries...", "Listing relationships...",
                           "Scanning process completed for the selected file.",
                           "Please wait while Orders Table is scanning....", "Orders[24] records found."}) {
    log.Append(Text(line));
  }
  frame.Caption().SetText(u"Orders [24]");
  frame.Progress().SetRange(0, 100);
  frame.Progress().SetPos(100);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  RecoveryAppState state;
  CMainFrame frame(state);
  frame.resize(1280, 800);
  frame.show();
  FillSample(frame);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  frame.GridControl().Drain();
  QCoreApplication::processEvents();
  const QPixmap shot = frame.grab();
  if (shot.size() != QSize(1280, 800) || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "could not save a 1280 x 800 picture to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
