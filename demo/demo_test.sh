#!/bin/bash
# Builds the demo database from this build tree, produces every document
# type with demo/run-all.sh and checks each PDF: its text (pdftotext), its
# page count and, where the document carries one, the barcode (zbarimg).
# usage: demo/demo_test.sh BUILD_DIR WORK_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: demo_test.sh BUILD_DIR WORK_DIR}
work=${2:?usage: demo_test.sh BUILD_DIR WORK_DIR}
rm -rf "$work"
mkdir -p "$work"

if ! bash "$root/demo/setup.sh" "$work/demo" "$build" >"$work/setup.log" 2>&1; then
  cat "$work/setup.log"
  echo "FAIL: the demo database could not be built"
  exit 1
fi
docs=$work/documents
PELPRINT_DEMO_DIR=$work/demo bash "$root/demo/run-all.sh" "$docs"
run_all=$?
# The same documents in one batch run: each PDF as its own run made it, but
# for the moment of its making.
PELPRINT_DEMO_DIR=$work/demo bash "$root/demo/run-all.sh" --lote "$work/lote" >"$work/lote.txt"
run_batch=$?
# A delivery note without discounts: its template's script hides the column.
"$work/demo/app/pelprint" -tipodoc ctAlbaranVenta -empresa 1000001 -usuario demo -delegacion 1 \
  -tipofacturacion 1 -cliente 430002 -albaran 2 -outdir "$docs" -filename albaran-sin-descuentos.pdf >/dev/null

failures=0
fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}
pages() { pdfinfo "$docs/$1.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }
text() { pdftotext -layout "$docs/$1.pdf" - 2>/dev/null; }

# type, pages, then texts that must appear (one per argument).
check() {
  local type=$1 want_pages=$2
  shift 2
  if [ ! -s "$docs/$type.pdf" ]; then
    fail "$type" "no PDF"
    return
  fi
  local got
  got=$(pages "$type")
  [ "$got" = "$want_pages" ] || fail "$type" "$got pages, expected $want_pages"
  local content
  content=$(text "$type")
  for want in "$@"; do
    grep -qF -- "$want" <<<"$content" || fail "$type" "text \"$want\" not found"
  done
}

# The codes a page carries, as zbarimg reads them from a 300 dpi rendering.
codes() {
  local type=$1 page=${2:-1}
  pdftoppm -r 300 -f "$page" -l "$page" -png "$docs/$type.pdf" "$work/$type-$page" 2>/dev/null
  zbarimg -q "$work/$type-$page"*.png 2>/dev/null
}
has_code() {
  local type=$1 page=$2 want=$3
  codes "$type" "$page" | grep -qxF -- "$want" || fail "$type" "code \"$want\" not decoded on page $page"
}

# Delivery note: two copies (the customer's own number), numbered per copy,
# the lots, the discount column, Spanish totals and the tracking QR code.
check ctAlbaranVenta 2 "ALBARÁN" "Restaurante El Grau" "B12345674" "Página 1 de 1" "UR2023C" "Dto. %" \
  "Original" "Copia" "TOTAL ALBARÁN" "Distribuciones Almenara, S.L."
has_code ctAlbaranVenta 1 "QR-Code:https://www.almenara-distribuciones.es/albaran/1000001-1-1-1"
check albaran-sin-descuentos 1 "Supermercados La Plana, S.A." "Tomate triturado 5 kg" "TOTAL ALBARÁN"
text albaran-sin-descuentos | grep -qF "Dto. %" && fail albaran-sin-descuentos "the discount column shows"
# The per-customer invoice: 52 lines grouped by delivery note over two pages.
check ctFacturaVenta 2 "FACTURA" "Hotel Miramar" "Albarán nº 11" "Albarán nº 14" "Total albarán" "Página 2 de 2" \
  "TOTAL FACTURA" "ES91 2100 0418 4502 0005 1332"
check ctPresupuesto 1 "PRESUPUESTO" "Capítulo 02 Instalación frigorífica" "Total capítulo" "Hermanos Ribera" \
  "TOTAL PRESUPUESTO"
check ctPedidoCompra 1 "PEDIDO A PROVEEDOR" "Aceites Sierra de Espadán" "Almacén central Castelló"
check ctAlbaranCompra 1 "RECEPCIÓN DE MERCANCÍA" "L2611-0457" "Controles de recepción"
has_code ctAlbaranCompra 1 "CODE-128:REC-1-MER-35"
check ctFacturaCompra 1 "FACTURA DE PROVEEDOR" "FV-2026/3318" "Albarán de entrada nº 35"
check ctPedidoVenta 1 "PEDIDO" "Pendiente" "EG-2026-118"
check ctEtiqueta 1 "Aceite de oliva virgen extra Espadán 5 l" "Lote: L2611-0457"
labels=$(text ctEtiqueta | grep -o 'Lote: L2611-0457' | wc -l)
[ "$labels" = 24 ] || fail ctEtiqueta "$labels labels, expected 24 (the template's copies)"
has_code ctEtiqueta 1 "EAN-13:8412345000010"
check ctMovEntrada 1 "ENTRADA DE ALMACÉN" "Entrada por regularización de inventario" "Valor del movimiento"
check ctMovSalida 1 "SALIDA DE ALMACÉN" "Salida por caducidad y merma"
check ctCargo 1 "NOTA DE CARGO" "Ajuntament de Vila-real" "3.073,70"
check ctParteTrabajo 1 "PARTE DE TRABAJO" "Terminado y firmado" "Conforme cliente" "Mano de obra" "Material"
check ctPedidosAlmacen 1 "PEDIDO DE ALMACEN" "Almacén València" "A-01-02"
check ctPedidosAlmacenProveedor 1 "PEDIDO DE ALMACÉN" "Arrocería del Delta" "Total (sin IVA)"
check ctPedidosFaltas 1 "PEDIDO DE FALTAS" "Súper Almenara Vila-real" "Sección 2"
check ctMaletines 1 "CERTIFICADO DE CALIBRACIÓN" "NO APTO" "APTO CON RESERVAS" "Andrés Beltrán"
check ctBrezomarFaltas 1 "Faltas de la sección 1" "Resumen de faltas de todas las secciones"
check ctEstadisticaSeguimientosTienda 3 "Seguimiento mensual de tiendas" "Súper Almenara Paterna" "Diciembre" "Página 3 de 3"
check ctEstadisticaVentasTienda 2 "Ventas por tienda y sección" "Peso en la tienda" "Meses 1,2,3,4,5,6"
check ctEstadisticaVentasPeriodoTienda 2 "Comparativa de ventas entre dos meses" "Octubre frente a Noviembre"
check ctEstadisticaAnalisisSeccion 1 "Análisis por sección" "Sección 5"
check ctEstadisticaGastosAdministracion 1 "Gastos de administración por tienda" "Gestoría y asesoría"
check ctEstadisticaGastosAlmacen 1 "Gastos de almacén por tienda" "Mermas"
check ctAnalisisSeccion 1 "Evolución mensual por sección" "Tiendas 6,7,8" "Julio"
check ctAnalisisAdministracion 1 "Gastos de administración sobre ventas" "TOTAL"
check ctAnalisisAlmacen 1 "Gastos de almacén y mermas sobre ventas" "Súper Almenara Onda"
check ctAnalisisSemanalImportes 2 "Ventas semanales por tienda" "Semanas 40 a 49"
check ctAnalisisSemanalUnidades 2 "Unidades vendidas por semana y tienda" "2026 frente a 2025"
check ctRentReservas 2 "RESERVA" "Ejemplar para el cliente" "Ejemplar para la empresa" "Juan Martínez Ferrer"
check ctRentContratos 2 "CONTRATO DE ALQUILER" "3456-LRS" "El arrendatario"
check ctRentFacturas 2 "FACTURA" "R-905" "Kilómetros adicionales"
check ctRentEtiquetasVehiculos 1 "1234-LMN" "5678-LWX" "Peugeot e-Partner Furgón"
has_code ctRentEtiquetasVehiculos 1 "CODE-128:1234-LMN"
check ctQrennOfertas 1 "OFERTA" "Renovación del equipo de café" "TOTAL OFERTA" "Cafetería Ñam Ñam"
check ctQrennOrdenesTrabajo 1 "ORDEN DE TRABAJO" "Estado: EN CURSO" "Historial de estados" "ASIGNADA"

# Page footers print the header's fields on every page, the last one
# included, and each page the fields of the header row it shows: the
# company's register line under every copy of a delivery note (one copy and
# two), every page of a two-page invoice and of a rental document.
register="Inscrita en el Registro Mercantil de Castellón, tomo 1234"
on_every_page() {
  local type=$1 want=$2 n
  n=$(pages "$type")
  [ -n "$n" ] || return
  for ((p = 1; p <= n; p++)); do
    pdftotext -layout -f "$p" -l "$p" "$docs/$type.pdf" - 2>/dev/null | grep -qF -- "$want" \
      || fail "$type" "text \"$want\" not on page $p of $n"
  done
}
for type in ctAlbaranVenta albaran-sin-descuentos ctFacturaVenta ctRentContratos; do
  on_every_page "$type" "$register"
done

[ "$run_all" = 0 ] || fail run-all "demo/run-all.sh exited with $run_all"
[ "$run_batch" = 0 ] || { cat "$work/lote.txt"; fail run-all "demo/run-all.sh --lote exited with $run_batch"; }
without_date() { sed -e 's|/CreationDate ([^)]*)|/CreationDate ()|' "$1"; }
for pdf in "$docs"/ct*.pdf; do
  type=$(basename "$pdf" .pdf)
  if ! cmp -s <(without_date "$pdf") <(without_date "$work/lote/$type.pdf"); then
    fail "$type" "the batch's PDF differs from the separate run's"
  fi
done
if [ "$failures" != 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every demo document checked"
