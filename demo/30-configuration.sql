/*
  Demo database: what the suite's configuration holds for the program:
  companies, users and their printers, the business settings that name a
  template (per customer, billing type, quotation type, purchase type and
  work-report state), and the company settings that name each user's
  templates, the copies rules and the labels' price list. The templates
  themselves and the report metadata are loaded by demo/build-demo.sh.
*/

INSERT INTO SISTEMAEMPRESAS VALUES (1000001, 'Distribuciones Almenara, S.L.');
INSERT INTO SISTEMAEMPRESAS VALUES (1000002, 'Almenara Servicios Técnicos, S.L.');

INSERT INTO SISTEMAUSUARIOS VALUES ('DEMO', 'Ana García Puig');
INSERT INTO SISTEMAUSUARIOS VALUES ('ALMACEN', 'Vicente Llorens Moliner');
INSERT INTO SISTEMAUSUARIOS VALUES ('SAT', 'Pau Gimeno Roig');

/* Printers per user and template; IMPRESIONDIRECTA 1 prints without the
   dialog. The names are matched against the machine's printers. */
INSERT INTO SISTEMAUSUARIOSIMPRESORAS VALUES ('DEMO', 8, 'Albarán valorado', 1000001, 'Oficina', 1);
INSERT INTO SISTEMAUSUARIOSIMPRESORAS VALUES ('DEMO', 9, 'Factura hostelería', 1000001, 'Oficina', 1);
INSERT INTO SISTEMAUSUARIOSIMPRESORAS VALUES ('DEMO', 39, 'Pedido de almacén', 1000001, 'Matricial', 1);
INSERT INTO SISTEMAUSUARIOSIMPRESORAS VALUES ('ALMACEN', 39, 'Pedido de almacén', 1000001, 'Matricial', 1);
INSERT INTO SISTEMAUSUARIOSIMPRESORAS VALUES ('DEMO', 11, 'Etiquetas de artículo', 1000001, 'Etiquetas', 0);

/* Billing types: each names its sales templates. */
INSERT INTO TIPOSFACTURACION VALUES (1000001, '1', '1', 'Venta a hostelería y tiendas',
  'Pedido de cliente', 'Albarán valorado', 'Factura', 'Nota de cargo');
INSERT INTO TIPOSFACTURACION VALUES (1000001, '2', '1', 'Venta a hostelería y tiendas',
  'Pedido de cliente', 'Albarán valorado', 'Factura', 'Nota de cargo');

/* The hotel receives its invoices in a layout of its own, grouped by
   delivery note. */
INSERT INTO CLIENTESTIPOSFACTURACION VALUES (1000001, '1', '1', '430003', 0, NULL, NULL, 'Factura hostelería', NULL);

INSERT INTO TIPOSPRESUPUESTO VALUES (1000001, '1', 'OBRA', 'Presupuesto de obra e instalación', 'Presupuesto de obra');

INSERT INTO TIPOSCOMPRA VALUES (1000001, '1', 'MER', 'Compra de mercaderías',
  'Pedido a proveedor', 'Recepción de mercancía', 'Factura de proveedor');

/* A finished work report prints with the customer's signature box. */
INSERT INTO PARTESESTADOS VALUES (1000001, '1', 'PENDIENTE', 'Pendiente de terminar', 'Parte de trabajo');
INSERT INTO PARTESESTADOS VALUES (1000001, '1', 'TERMINADO', 'Terminado y firmado', 'Parte de trabajo firmado');

/* Company settings: delivery notes and invoices print the customer's own
   number of copies; labels use the hospitality price list. */
INSERT INTO SISTEMACONFIG VALUES ('1000001 albaranventa_imprimir_copias', '1');
INSERT INTO SISTEMACONFIG VALUES ('1000001 facturasventa_imprimir_copias', '1');
INSERT INTO SISTEMACONFIG VALUES ('1000001 tarifaventa', '1');

/* The templates of user DEMO for the documents that no business setting
   chooses (the sales documents, the quotation, the purchase delivery note
   and invoice and the work report are found through the tables above). */
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_pedidoscompra_formulario', 'Pedido a proveedor');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_recepcion_formularioetiqueta', 'Etiquetas de artículo');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_movimientosentrada_formulario', 'Movimiento de almacén');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_movimientossalida_formulario', 'Movimiento de almacén');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_formulariopedidoalmacen', 'Pedido de almacén');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_impresorapedidoalmacen', 'Matricial');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_formulariopedidoproveedor', 'Pedido de almacén a proveedor');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO lw_CE_Faltas_FormularioPedidoFaltas', 'Pedido de faltas');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_global_certi_formulario', 'Certificado de calibración');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es1_formulario', 'Seguimiento de tiendas');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es2_formulario', 'Ventas por tienda');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es3_formulario', 'Comparativa de meses');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es4_formulario', 'Análisis por sección');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es5_formulario', 'Gastos de administración');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es6_formulario', 'Gastos de almacén');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es7_formulario', 'Análisis de secciones por tienda');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es8_formulario', 'Análisis de administración');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es9_formulario', 'Análisis de almacén');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es10_formulario', 'Ventas semanales');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_tnsl_es11_formulario', 'Unidades semanales');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_rent_reserva_formulario', 'Reserva');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_rent_contrato_formulario', 'Contrato de alquiler');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_rent_factura_formulario', 'Factura de alquiler');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_rent_etiquetas_formulario', 'Etiquetas de vehículo');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_Qrenn_oferta_formulario', 'Oferta');
INSERT INTO SISTEMACONFIG VALUES ('1000001 DEMO dispositivos_Qrenn_ot_formulario', 'Orden de trabajo');

COMMIT;
