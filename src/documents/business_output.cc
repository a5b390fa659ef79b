/*
 * Each public routine hands ProduceDocument a metadata type number, the loaded template, the
 * format, an optional report name and a callback that is run once per dataset. Most routines go
 * through ProduceWithHeaders. It picks the datasets whose name contains "Cabecera", applies an
 * optional rewrite of the copies condition to their SQL, and only then binds the document's key
 * values on the dataset's query. The rewrites are closures built at the call site and run once per
 * header. CustomerCopies reads a company setting, TemplateCopiesOf reads the template's tag and
 * RentalCopies uses the copies asked for. The labels and the shortage list pass their own
 * callbacks, which choose datasets by name and tolerate some undeclared parameters.
 */
#include "documents/business_output.h"

#include <functional>
#include <string>

#include "settings/pel_settings.h"

namespace documents {
namespace {

using SetParameters = std::function<void(db::Query&)>;
using Rewrite = std::function<std::string(const std::string&)>;

// "%d <name>" with the company number: the company's own setting.
std::string CompanySetting(int Empresa, const char* name) { return std::to_string(Empresa) + " " + name; }

// The delivery note's and the invoice's copies: the customer's own number of
// copies when the company's setting says so or copies were asked for, and
// the copies asked for in place of the customer's column when they were.
Rewrite CustomerCopies(const DocumentOutput& out, int Empresa, int Copias, const char* setting,
                       const char* column) {
  // `out` is captured by reference, so the closure is valid only while the caller's DocumentOutput
  // lives. The routines pass it as a temporary argument, which lasts through the whole
  // ProduceWithHeaders call. `setting` and `column` are kept as raw pointers to the literals the
  // callers pass.
  return [&out, Empresa, Copias, setting, column](const std::string& sql) {
    // The setting is read each time the rewrite runs, so once per header dataset. For Empresa 1
    // the key is "1 albaranventa_imprimir_copias". Only the exact text "1" turns the customer's
    // column on; "0" or an empty value leave it off.
    const std::string print_copies = out.run.settings.GetProperty(CompanySetting(Empresa, setting));
    std::string rewritten = sql;
    if (print_copies == "1" || Copias != 0) {
      // The order of these two steps matters: the condition is first widened to the column name,
      // then the next step turns every occurrence of that name into the number. With Copias 3:
      // "COP.COPIA <= 1" becomes "COP.COPIA <= C.Copiasalbaran" and then "COP.COPIA <= 3". With
      // Copias 0 and the setting at "1", the column stays and each customer's own value decides.
      rewritten = ReplaceAllIgnoringCase(rewritten, "COP.COPIA <= 1", std::string("COP.COPIA <= ") + column);
    }
    // Matching ignores letter case and replaces every occurrence, including ones outside the
    // copies condition. "C.COPIASALBARAN" elsewhere in the statement also becomes the number.
    if (Copias != 0) rewritten = ReplaceAllIgnoringCase(rewritten, column, std::to_string(Copias));
    return rewritten;
  };
}

// The template's number of copies (its tag) in place of one.
std::string TemplateCopies(const std::string& sql, report::Report& Report) {
  // A tag of 0 leaves the statement as stored. With tag 3, "cop.copia <= 1" becomes "COP.COPIA <=
  // 3", because the replacement text keeps its own letter case.
  if (Report.Tag() == 0) return sql;
  return ReplaceAllIgnoringCase(sql, "COP.COPIA <= 1", "COP.COPIA <= " + std::to_string(Report.Tag()));
}

Rewrite TemplateCopiesOf(report::Report& Report) {
  // `Report` is captured by reference, so the tag is read when the rewrite runs, not when the
  // closure is built.
  return [&Report](const std::string& sql) { return TemplateCopies(sql, Report); };
}

// The rentals print two copies unless copies were asked for.
Rewrite RentalCopies(int Copias) {
  // Only the two-copy form "<= 2" is matched. A statement holding "COP.COPIA <= 1" is never
  // changed here, whatever Copias is.
  return [Copias](const std::string& sql) {
    if (Copias == 0) return sql;
    return ReplaceAllIgnoringCase(sql, "COP.COPIA <= 2", "COP.COPIA <= " + std::to_string(Copias));
  };
}

void ApplyRewrite(TReportDataset& dataset, const Rewrite& rewrite) {
  // The routines without a copies rule pass nullptr, which makes this a no-op.
  if (!rewrite) return;
  const std::string rewritten = rewrite(dataset.SQL());
  // SetSQL is called only when the text actually changed, so a rewrite that matches nothing leaves
  // the dataset alone.
  if (rewritten != dataset.SQL()) dataset.SetSQL(rewritten);
}

// The common case: every header dataset gets the copies rewrite, then its
// parameters.
void ProduceWithHeaders(const DocumentOutput& out, int Empresa, int number, report::Report& Report,
                        const std::string& Formato, const std::optional<std::string>& name,
                        const Rewrite& rewrite, const SetParameters& set_parameters) {
  // A dataset whose name lacks "Cabecera" gets neither the rewrite nor any parameter. Every
  // header, such as "Cabecera" and "Cabecera2", gets the same rewrite and the same values.
  ProduceDocument(out, Empresa, number, Report, Formato, name, [&](TReportDataset& dataset) {
    if (!NameContains(dataset, "Cabecera")) return;
    ApplyRewrite(dataset, rewrite);
    set_parameters(dataset.Query());
  });
}

// Sets a parameter the statement may lack: any failure is skipped.
template <typename Set>
void Try(Set set) {
  // Only errors derived from std::exception are swallowed; anything else still reaches the caller.
  try {
    set();
  } catch (const std::exception&) {
  }
}

}  // namespace

void ImprimePresupuesto(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                        const std::string& TipoPresupuesto, int Presupuesto, int NroVersion,
                        report::Report& Report, const std::string& Formato) {
  // No report name is passed, so the template keeps its own name.
  ProduceWithHeaders(out, Empresa, 3, Report, Formato, std::nullopt, TemplateCopiesOf(Report), [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOPRESUPUESTO", TipoPresupuesto);
    q.SetInteger("PRESUPUESTO", Presupuesto);
    q.SetInteger("NROVERSION", NroVersion);
  });
}

void ImprimePedidoCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoCompra, int Pedido, report::Report& Report,
                         const std::string& Formato) {
  ProduceWithHeaders(out, Empresa, 4, Report, Formato, std::nullopt, TemplateCopiesOf(Report), [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOCOMPRA", TipoCompra);
    q.SetInteger("PEDIDO", Pedido);
  });
}

void ImprimeAlbaranCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                          const std::string& TipoCompra, const std::string& Proveedor, int Albaran,
                          report::Report& Report, const std::string& Formato) {
  // No rewrite: purchase documents print the copies condition as stored, whatever the tag.
  ProduceWithHeaders(out, Empresa, 5, Report, Formato, std::nullopt, nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOCOMPRA", TipoCompra);
    q.SetString("PROVEEDOR", Proveedor);
    q.SetInteger("ALBARAN", Albaran);
  });
}

void ImprimeFacturaCompra(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                          const std::string& TipoCompra, const std::string& Proveedor, int NumeroFactura,
                          report::Report& Report, const std::string& Formato) {
  ProduceWithHeaders(out, Empresa, 6, Report, Formato, std::nullopt, nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOCOMPRA", TipoCompra);
    q.SetString("PROVEEDOR", Proveedor);
    q.SetInteger("NUMEROFACTURA", NumeroFactura);
  });
}

void ImprimePedidoVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                        const std::string& TipoFacturacion, int Pedido, report::Report& Report,
                        const std::string& Formato) {
  ProduceWithHeaders(out, Empresa, 7, Report, Formato, std::nullopt, TemplateCopiesOf(Report), [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOFACTURACION", TipoFacturacion);
    q.SetInteger("PEDIDO", Pedido);
  });
}

void ImprimeAlbaranVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoFacturacion, int Albaran, report::Report& Report,
                         const std::string& Formato, int Copias) {
  // The name joins the note number and the billing type: Albaran 80 and "TF" give "Alb80_TF".
  ProduceWithHeaders(out, Empresa, 8, Report, Formato, "Alb" + std::to_string(Albaran) + "_" + TipoFacturacion,
                     CustomerCopies(out, Empresa, Copias, "albaranventa_imprimir_copias", "C.Copiasalbaran"),
                     [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetString("DELEGACION", Delegacion);
                       q.SetString("TIPOFACTURACION", TipoFacturacion);
                       q.SetInteger("ALBARAN", Albaran);
                     });
}

void ImprimeFacturaVenta(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                         const std::string& TipoFacturacion, int NumeroFactura, report::Report& Report,
                         const std::string& Formato, int Copias) {
  // Same rule as the delivery note, with the invoice's own setting and column; NumeroFactura 90
  // and "TF" give "Fra90_TF".
  ProduceWithHeaders(out, Empresa, 9, Report, Formato,
                     "Fra" + std::to_string(NumeroFactura) + "_" + TipoFacturacion,
                     CustomerCopies(out, Empresa, Copias, "facturasventa_imprimir_copias", "C.Copiasfactura"),
                     [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetString("DELEGACION", Delegacion);
                       q.SetString("TIPOFACTURACION", TipoFacturacion);
                       q.SetInteger("NUMEROFACTURA", NumeroFactura);
                     });
}

void ImprimeEtiquetas(const DocumentOutput& out, int Empresa, const std::string& Usuario,
                      const std::string& Articulo, const std::string& Lote, const std::string& Descripcion,
                      int Copias, int Tarifa, report::Report& Report, const std::string& Formato) {
  // The labels do not go through ProduceWithHeaders, so "Cabecera" datasets receive nothing here.
  // A dataset whose name contains both words gets only the "Individual" treatment, because that
  // test runs first.
  ProduceDocument(out, Empresa, 11, Report, Formato, "Etiqueta_" + Articulo + "_" + Lote, [&](TReportDataset& dataset) {
    db::Query& q = dataset.Query();
    if (NameContains(dataset, "Individual")) {
      ApplyRewrite(dataset, TemplateCopiesOf(Report));
      // EMPRESA and ARTICULO are required: a statement that does not declare them makes the call
      // throw. The parameters after them are only tried.
      q.SetInteger("EMPRESA", Empresa);
      q.SetString("ARTICULO", Articulo);
      Try([&] { q.SetInteger("COPIAS", Copias); });
      Try([&] { q.SetString("USUARIO", Usuario); });
      Try([&] { q.SetString("LOTE", Lote); });
      Try([&] { q.SetInteger("TARIFA", Tarifa); });
      // An empty description sets nothing, so the statement sees DESCRIPCION unset rather than an
      // empty text. Lote and Tarifa are not given to the traceability dataset.
      if (!Descripcion.empty()) Try([&] { q.SetString("DESCRIPCION", Descripcion); });
    } else if (NameContains(dataset, "Trazabilidad")) {
      ApplyRewrite(dataset, TemplateCopiesOf(Report));
      q.SetInteger("EMPRESA", Empresa);
      q.SetString("ARTICULO", Articulo);
      // Here USUARIO is required rather than tried. A traceability statement without it makes the
      // whole routine throw.
      q.SetString("USUARIO", Usuario);
      Try([&] { q.SetInteger("COPIAS", Copias); });
      // The statement is logged after the rewrite, so the log shows the copies actually requested.
      out.run.log(dataset.SQL());
    }
  });
}

void ImprimeMovimiento(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int Registro,
                       int TipoDoc, report::Report& Report, const std::string& Formato) {
  // The metadata key is the caller's TipoDoc, so one routine serves several movement types.
  ProduceWithHeaders(out, Empresa, TipoDoc, Report, Formato, std::nullopt, nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetInteger("REGISTRO", Registro);
  });
}

void ImprimeCargo(const DocumentOutput& out, int Empresa, const std::string& Delegacion,
                  const std::string& TipoFacturacion, int Cargo, report::Report& Report,
                  const std::string& Formato) {
  ProduceWithHeaders(out, Empresa, 14, Report, Formato, std::nullopt, nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetString("TIPOFACTURACION", TipoFacturacion);
    q.SetInteger("CARGO", Cargo);
  });
}

void ImprimeParteTrabajo(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int NumeroParte,
                         report::Report& Report, const std::string& Formato, int /*Copias*/) {
  // Copias is accepted but ignored; the copies condition stays as stored.
  ProduceWithHeaders(out, Empresa, 15, Report, Formato, std::nullopt, nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetInteger("NUMEROPARTE", NumeroParte);
  });
}

void ImprimePedidoAlmacen(const DocumentOutput& out, int Empresa, int Pedido, report::Report& Report,
                          const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 39, Report, Formato, "Ped" + std::to_string(Pedido), nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetInteger("PEDIDO", Pedido);
  });
}

void ImprimePedidoAlmacenProveedor(const DocumentOutput& out, int Empresa, int Pedido, report::Report& Report,
                                   const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 43, Report, Formato, "Ped" + std::to_string(Pedido), nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetInteger("PEDIDO", Pedido);
  });
}

void ImprimePedidoFaltas(const DocumentOutput& out, int Empresa, const std::string& Delegacion, int Numero,
                         report::Report& Report, const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 44, Report, Formato, "Ped" + std::to_string(Numero), nullptr, [&](db::Query& q) {
    q.SetInteger("EMPRESA", Empresa);
    q.SetString("DELEGACION", Delegacion);
    q.SetInteger("NUMERO", Numero);
  });
}

void ImprimeCertificado(const DocumentOutput& out, int Empresa, const std::string& Maletin, int NroVersion,
                        report::Report& Report, const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 786, Report, Formato,
                     "Certificado_" + Maletin + "_" + std::to_string(NroVersion), nullptr, [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetString("MALETIN", Maletin);
                       q.SetInteger("NROVERSION", NroVersion);
                     });
}

void ImprimeFaltas(const DocumentOutput& out, int Empresa, int Pedido, const std::string& Seccion,
                   report::Report& Report, const std::string& Formato, int /*Copias*/) {
  // The shortage list applies no copies rewrite and names the report "Falta_<Pedido>".
  ProduceDocument(out, Empresa, 1919, Report, Formato, "Falta_" + std::to_string(Pedido), [&](TReportDataset& dataset) {
    db::Query& q = dataset.Query();
    if (NameContains(dataset, "Cabecera")) {
      q.SetInteger("EMPRESA", Empresa);
      q.SetInteger("PEDIDO", Pedido);
    }
    // This is a separate `if`, not an `else`, so a dataset whose name contains both words is given
    // EMPRESA and PEDIDO twice.
    if (NameContains(dataset, "Detalle")) {
      q.SetInteger("EMPRESA", Empresa);
      q.SetInteger("PEDIDO", Pedido);
      // SECCION goes only to the dataset named exactly "Detalle"; "DetalleCompleto" gets EMPRESA
      // and PEDIDO but no SECCION.
      if (dataset.Name() == "Detalle") q.SetString("SECCION", Seccion);
    }
  });
}

void ImprimeReserva(const DocumentOutput& out, int Empresa, int Reserva, report::Report& Report,
                    const std::string& Formato, int Copias) {
  // Copias 0 keeps the stored two copies; Copias 4 turns "COP.COPIA <= 2" into "COP.COPIA <= 4".
  ProduceWithHeaders(out, Empresa, 9501, Report, Formato, "Reserva" + std::to_string(Reserva), RentalCopies(Copias),
                     [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetInteger("RESERVA", Reserva);
                     });
}

void ImprimeContrato(const DocumentOutput& out, int Empresa, int Contrato, report::Report& Report,
                     const std::string& Formato, int Copias) {
  ProduceWithHeaders(out, Empresa, 9502, Report, Formato, "Contrato" + std::to_string(Contrato),
                     RentalCopies(Copias), [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetInteger("CONTRATO", Contrato);
                     });
}

void ImprimeFacturaAlquiler(const DocumentOutput& out, int Empresa, int Factura, const std::string& Serie,
                            report::Report& Report, const std::string& Formato, int Copias) {
  // Factura 97 and Serie "S1" give the name "Factura97_S1".
  ProduceWithHeaders(out, Empresa, 9503, Report, Formato, "Factura" + std::to_string(Factura) + "_" + Serie,
                     RentalCopies(Copias), [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetInteger("FACTURA", Factura);
                       q.SetString("SERIE", Serie);
                     });
}

void ImprimeEtiquetasVehiculo(const DocumentOutput& out, int Empresa, const std::string& VehiculoDesde,
                              const std::string& VehiculoHasta, report::Report& Report,
                              const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 9504, Report, Formato, "Etiqueta_" + VehiculoDesde + "_" + VehiculoHasta,
                     nullptr, [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetString("VEHICULODESDE", VehiculoDesde);
                       q.SetString("VEHICULOHASTA", VehiculoHasta);
                     });
}

void ImprimeOferta(const DocumentOutput& out, int Empresa, int Oferta, report::Report& Report,
                   const std::string& Formato, int /*Copias*/) {
  ProduceWithHeaders(out, Empresa, 12501, Report, Formato, "COferta_" + std::to_string(Oferta), nullptr,
                     [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetInteger("OFERTA", Oferta);
                     });
}

void ImprimeOrdenTrabajo(const DocumentOutput& out, int Empresa, int OrdenTrabajo, report::Report& Report,
                         const std::string& Formato, int /*Copias*/) {
  // OrdenTrabajo 126 gives "aOrdenTrabajo_126".
  ProduceWithHeaders(out, Empresa, 12502, Report, Formato, "aOrdenTrabajo_" + std::to_string(OrdenTrabajo),
                     nullptr, [&](db::Query& q) {
                       q.SetInteger("EMPRESA", Empresa);
                       q.SetInteger("ORDENTRABAJO", OrdenTrabajo);
                     });
}

}  // namespace documents
