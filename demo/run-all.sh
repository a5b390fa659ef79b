#!/bin/bash
# Produces every document type of the demo into OUTDIR, one PDF per type
# named after it (ctAlbaranVenta.pdf...), with the program and database that
# scripts/demo.sh installed (in $PELPRINT_DEMO_DIR, default demo/out).
# Prints one line per document: type, pages, bytes, seconds; then a total.
# Exits 1 when any document fails (exit code, result line or no PDF); the
# run log of each document is kept in OUTDIR/logs/.
# With --lote the documents are made by one run of the program (-lotedocumentos, one
# line per document) instead of one run each; the lines then give no time of
# their own.
# usage: demo/run-all.sh [--lote] OUTDIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
batch=
if [ "${1:-}" = --lote ]; then
  batch=1
  shift
fi
outdir=${1:?usage: demo/run-all.sh [--lote] OUTDIR}
demo=${PELPRINT_DEMO_DIR:-$root/demo/out}
app=$demo/app/pelprint
if [ ! -x "$app" ]; then
  echo "run-all: $app not found: run scripts/demo.sh first" >&2
  exit 2
fi
mkdir -p "$outdir/logs"
outdir=$(cd "$outdir" && pwd)

# One document per type: the type and the key parameters the suite would pass.
# The sales documents, the quotation, the purchase delivery note and invoice
# and the work report give no template: it is found through the business
# configuration (customer, billing type, quotation type, purchase type, state).
documents() {
  cat <<'LIST'
ctPresupuesto                      -delegacion 1 -tipopresupuesto OBRA -presupuesto 1 -nroversion 2
ctPedidoCompra                     -delegacion 1 -tipocompra MER -pedido 21
ctAlbaranCompra                    -delegacion 1 -tipocompra MER -proveedor P001 -albaran 35
ctFacturaCompra                    -delegacion 1 -tipocompra MER -proveedor P001 -numerofactura 12
ctPedidoVenta                      -delegacion 1 -tipofacturacion 1 -cliente 430001 -pedido 1
ctAlbaranVenta                     -delegacion 1 -tipofacturacion 1 -cliente 430001 -albaran 1
ctFacturaVenta                     -delegacion 1 -tipofacturacion 1 -cliente 430003 -numerofactura 7
ctEtiqueta                         -articulo ACE001 -lote L2611-0457
ctMovEntrada                       -delegacion 1 -registro 501
ctMovSalida                        -delegacion 1 -registro 502
ctCargo                            -delegacion 1 -tipofacturacion 1 -cliente 430004 -cargo 3
ctParteTrabajo                     -delegacion 1 -numeroparte 31
ctPedidosAlmacen                   -pedido 61
ctPedidosAlmacenProveedor          -pedido 62
ctPedidosFaltas                    -delegacion 1 -numero 17
ctMaletines                        -maletin MT-0042 -nroversion 2
ctBrezomarFaltas                   -pedido 17 -seccion 1 -formulario Faltas_por_sección
ctEstadisticaSeguimientosTienda    -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5
ctEstadisticaVentasTienda          -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5 -MESES 1,2,3,4,5,6
ctEstadisticaVentasPeriodoTienda   -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5 -MES1 10 -MES2 11
ctEstadisticaAnalisisSeccion       -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5
ctEstadisticaGastosAdministracion  -TIENDAS 1,2,3 -SECCIONES 1,2,3,4,5
ctEstadisticaGastosAlmacen         -TIENDAS 1,2,3 -SECCIONES 1,2,3,4,5
ctAnalisisSeccion                  -TIENDAS 6,7,8 -SECCIONES 1,2,3,4,5 -MESES 7,8,9,10,11,12
ctAnalisisAdministracion           -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5
ctAnalisisAlmacen                  -TIENDAS 1,2,3,4,5,6,7,8 -SECCIONES 1,2,3,4,5
ctAnalisisSemanalImportes          -EMP1 1000001 -SEMANA1 40 -SEMANA2 49 -ACTUAL 2026 -ANTERIOR 2025 -TIENDAS 1,2,3,4,5,6,7,8
ctAnalisisSemanalUnidades          -EMP1 1000001 -SEMANA1 40 -SEMANA2 49 -ACTUAL 2026 -ANTERIOR 2025 -TIENDAS 1,2,3,4,5,6,7,8
ctRentReservas                     -reserva 2051
ctRentContratos                    -contrato 1733
ctRentFacturas                     -factura 905 -serie R
ctRentEtiquetasVehiculos           -vehiculodesde 1234-LMN -vehiculohasta 5678-LWX
ctQrennOfertas                     -OFERTA 140
ctQrennOrdenesTrabajo              -ORDENTRABAJO 88
LIST
}

# One argument quoted for a batch line, as a shell would read it back.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# The batch: every document's line, then one run; its result lines are
# handed out to the documents in order.
if [ -n "$batch" ]; then
  : >"$outdir/lote.txt"
  while read -r type params; do
    [ -n "$type" ] || continue
    read -r -a args <<<"$params"
    args=("${args[@]//_/ }")
    rm -f "$outdir/$type.pdf"
    line=
    for a in -tipodoc "$type" -empresa 1000001 -usuario demo "${args[@]}" -outdir "$outdir" -filename "$type.pdf"; do
      line+="$(quote "$a") "
    done
    printf '%s\n' "$line" >>"$outdir/lote.txt"
  done < <(documents)
  "$app" -log -lotedocumentos "$outdir/lote.txt" >"$outdir/logs/lote.out" 2>"$outdir/logs/lote.err"
  batch_rc=$?
  cp "$demo/app/pelprint.log" "$outdir/logs/lote.log" 2>/dev/null
  mapfile -t batch_results < <(tr -d '\r' <"$outdir/logs/lote.out")
fi

failed=0
count=0
total_start=$(date +%s%N)
printf '%-34s %5s %9s %7s\n' "type" "pages" "bytes" "seconds"
while read -r type params; do
  [ -n "$type" ] || continue
  count=$((count + 1))
  # A word may hold an underscore where the value has a blank.
  read -r -a args <<<"$params"
  args=("${args[@]//_/ }")
  pdf=$outdir/$type.pdf
  if [ -n "$batch" ]; then
    rc=$batch_rc
    seconds=-
    result=${batch_results[$((count - 1))]:-}
    cp "$outdir/logs/lote.err" "$outdir/logs/$type.err"
    cp "$outdir/logs/lote.log" "$outdir/logs/$type.log" 2>/dev/null
  else
    rm -f "$pdf"
    start=$(date +%s%N)
    "$app" -log -tipodoc "$type" -empresa 1000001 -usuario demo "${args[@]}" \
      -outdir "$outdir" -filename "$type.pdf" >"$outdir/logs/$type.out" 2>"$outdir/logs/$type.err"
    rc=$?
    end=$(date +%s%N)
    cp "$demo/app/pelprint.log" "$outdir/logs/$type.log" 2>/dev/null
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
    result=$(tr -d '\r\n' <"$outdir/logs/$type.out")
  fi
  if [ "$rc" = 0 ] && [ "$result" = 0 ] && [ -s "$pdf" ]; then
    pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
    bytes=$(stat -c %s "$pdf")
    printf '%-34s %5s %9s %7s\n' "$type" "${pages:-?}" "$bytes" "$seconds"
  else
    failed=$((failed + 1))
    printf '%-34s FAILED (exit code %s, result line "%s"%s) %s s\n' "$type" "$rc" "$result" \
      "$([ -s "$pdf" ] || echo ', no PDF')" "$seconds"
    sed 's/^/    /' "$outdir/logs/$type.err" | tail -n 5
    iconv -f WINDOWS-1252 -t UTF-8 "$outdir/logs/$type.log" 2>/dev/null | tr -d '\r' | tail -n 5 | sed 's/^/    log: /'
  fi
done < <(documents)
total_end=$(date +%s%N)
printf '%d documents, %d failed, %s s in all; PDFs in %s\n' "$count" "$failed" \
  "$(awk -v ns=$((total_end - total_start)) 'BEGIN { printf "%.1f", ns / 1e9 }')" "$outdir"
[ "$failed" = 0 ]
