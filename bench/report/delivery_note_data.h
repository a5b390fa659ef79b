#pragma once

// The data of the delivery note the report benchmarks print: one header row
// and a number of article lines whose values depend only on their position,
// so that every run and every program prints the same document.

#include <cstdint>
#include <string>
#include <vector>

namespace report_bench {

struct DeliveryHeader {
  int64_t number = 0;                           // ALBARAN
  std::string customer, address, town, tax_id;  // CLIENTE, DIRECCION, POBLACION, NIF
  int year = 0, month = 0, day = 0;             // FECHA
  std::string order;                            // PEDIDO
};

struct DeliveryLine {
  std::string code, description;             // CODIGO, DESCRIPCION
  double quantity, price, discount, amount;  // CANTIDAD, PRECIO, DTO (percent), IMPORTE
};

struct DeliveryNote {
  DeliveryHeader header;
  std::vector<DeliveryLine> lines;
};

DeliveryNote MakeDeliveryNote(int rows);

// Writes `note` in the form pelprint-render's --data reads: an object with
// the datasets "Cabecera" (one row) and "Lineas", each an array of row
// objects whose members are the field names above; FECHA as "2024-01-31".
// Throws std::runtime_error when the file cannot be written.
void WriteDeliveryNoteJson(const DeliveryNote& note, const std::string& file);

// Reads a file written by WriteDeliveryNoteJson. Throws std::runtime_error
// when the file cannot be read, is not JSON, or lacks a dataset or field.
DeliveryNote ReadDeliveryNoteJson(const std::string& file);

}  // namespace report_bench
