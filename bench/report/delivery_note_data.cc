/*
 * Builds the benchmark's delivery note from a row count alone and moves it to and from JSON.
 * WriteDeliveryNoteJson and ReadDeliveryNoteJson use the same dataset and field names, so a file
 * written by one can be read by the other. A note read back this way has the same shape as one
 * built by MakeDeliveryNote.
 */
#include "delivery_note_data.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace report_bench {

// Every line value is computed from its 1-based index i, so a given row count always yields the
// same note.
DeliveryNote MakeDeliveryNote(int rows) {
  DeliveryNote note;
  note.header = {.number = 4711,
                 .customer = "Ferretería Núñez, S.L.",
                 .address = "Calle del Río, 12",
                 .town = "28001 Madrid",
                 .tax_id = "B12345678",
                 .year = 2024,
                 .month = 1,
                 .day = 31,
                 .order = "P-2024/0815"};
  // A count of zero gives a header with no lines.
  note.lines.reserve(rows);
  for (int i = 1; i <= rows; ++i) {
    // For example, i = 3 gives quantity 3 % 17 + 1 = 4, price 1.25 × 4 = 5, discount 5 (3 is a
    // multiple of 3), amount 4 × 5 × 95 / 100 = 19, and description size M7.
    const double quantity = i % 17 + 1, price = 1.25 * (i % 40 + 1), discount = i % 3 == 0 ? 5 : 0;
    note.lines.push_back({"ART-" + std::to_string(100000 + i),
                          "Tornillo hexagonal galvanizado M" + std::to_string(i % 12 + 4) +
                              " × 40, caja nº " + std::to_string(i),
                          quantity, price, discount, quantity * price * (100 - discount) / 100});
  }
  return note;
}

void WriteDeliveryNoteJson(const DeliveryNote& note, const std::string& file) {
  // Ordered, so that the datasets' fields keep the template's column order.
  using Json = nlohmann::ordered_json;
  const DeliveryHeader& h = note.header;
  char date[16];
  // Zero-padded year-month-day, which ReadDeliveryNoteJson parses back with sscanf.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", h.year, h.month, h.day);
  Json header = {{"ALBARAN", h.number}, {"CLIENTE", h.customer}, {"DIRECCION", h.address},
                 {"POBLACION", h.town}, {"NIF", h.tax_id},       {"FECHA", date},
                 {"PEDIDO", h.order}};
  Json lines = Json::array();
  for (const DeliveryLine& l : note.lines) {
    lines.push_back({{"CODIGO", l.code},
                     {"DESCRIPCION", l.description},
                     {"CANTIDAD", l.quantity},
                     {"PRECIO", l.price},
                     {"DTO", l.discount},
                     {"IMPORTE", l.amount}});
  }
  // The header is wrapped in a one-element array because every dataset is an array of row objects.
  const Json root = {{"Cabecera", Json::array({header})}, {"Lineas", lines}};
  std::ofstream out(file, std::ios::binary);
  out << root.dump() << '\n';
  // Closing before the check makes a failed final flush show up in the stream state.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file);
}

DeliveryNote ReadDeliveryNoteJson(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  DeliveryNote note;
  try {
    // The plain, unordered json is enough here, since every field is looked up by name.
    const nlohmann::json root = nlohmann::json::parse(in);
    // at() throws on a missing key or index and get<>() throws on a wrong type; both are rewrapped
    // below.
    const nlohmann::json& header = root.at("Cabecera").at(0);
    DeliveryHeader& h = note.header;
    h.number = header.at("ALBARAN").get<int64_t>();
    h.customer = header.at("CLIENTE").get<std::string>();
    h.address = header.at("DIRECCION").get<std::string>();
    h.town = header.at("POBLACION").get<std::string>();
    h.tax_id = header.at("NIF").get<std::string>();
    h.order = header.at("PEDIDO").get<std::string>();
    const std::string date = header.at("FECHA").get<std::string>();
    // All three numbers must convert; any text after the day is ignored.
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &h.year, &h.month, &h.day) != 3) {
      throw std::runtime_error(file + ": FECHA is not a date: " + date);
    }
    const nlohmann::json& lines = root.at("Lineas");
    note.lines.reserve(lines.size());
    for (const nlohmann::json& line : lines) {
      note.lines.push_back({line.at("CODIGO").get<std::string>(),
                            line.at("DESCRIPCION").get<std::string>(),
                            line.at("CANTIDAD").get<double>(), line.at("PRECIO").get<double>(),
                            line.at("DTO").get<double>(), line.at("IMPORTE").get<double>()});
    }
  } catch (const nlohmann::json::exception& e) {
    // The file name is prefixed and the error is rethrown as std::runtime_error, the only
    // exception type this function documents.
    throw std::runtime_error(file + ": " + e.what());
  }
  return note;
}

}  // namespace report_bench
