/*
  Demo database: the data of Distribuciones Almenara, S.L. (company 1000001),
  a food and drink distributor for bars, hotels and shops with two sites,
  Castelló de la Plana (1) and València (2), a technical service for coffee
  machines and cold rooms, a van rental division and eight stores.

  The company's number has seven digits because the suite reads a company's
  own settings (copies of delivery notes and invoices, each user's templates
  and printers, the price list of labels) only for names that begin with such
  a number.
*/

INSERT INTO EMPRESASDATOS VALUES (1000001, 'Distribuciones Almenara, S.L.', 'B12876543',
  'Polígono Industrial El Collet, calle Ceramistas 14', '12006', 'Castelló de la Plana', 'Castellón',
  '964 200 300', 'pedidos@almenara-distribuciones.es', 'www.almenara-distribuciones.es',
  'Inscrita en el Registro Mercantil de Castellón, tomo 1234, folio 56, hoja CS-7890',
  'ES91 2100 0418 4502 0005 1332');
INSERT INTO EMPRESASDATOS VALUES (1000002, 'Almenara Servicios Técnicos, S.L.', 'B12876550',
  'Polígono Industrial El Collet, calle Ceramistas 16', '12006', 'Castelló de la Plana', 'Castellón',
  '964 200 310', 'sat@almenara-distribuciones.es', 'www.almenara-distribuciones.es',
  'Inscrita en el Registro Mercantil de Castellón, tomo 1301, folio 12, hoja CS-8120',
  'ES42 0081 0216 7300 0123 4567');

INSERT INTO DELEGACIONES VALUES (1000001, '1', 'Castelló de la Plana', 'Polígono Industrial El Collet, calle Ceramistas 14', '12006', 'Castelló de la Plana', 'Castellón', '964 200 300');
INSERT INTO DELEGACIONES VALUES (1000001, '2', 'València', 'Avenida de la Albufera 112, nave 3', '46910', 'Alfafar', 'Valencia', '961 500 400');

INSERT INTO ALMACENES VALUES (1000001, 'CS', '1', 'Almacén central Castelló');
INSERT INTO ALMACENES VALUES (1000001, 'CSF', '1', 'Cámara frigorífica Castelló');
INSERT INTO ALMACENES VALUES (1000001, 'VLC', '2', 'Almacén València');

INSERT INTO COPIAS VALUES (1, 'Original');
INSERT INTO COPIAS VALUES (2, 'Copia');
INSERT INTO COPIAS VALUES (3, 'Copia');
INSERT INTO COPIAS VALUES (4, 'Copia');
INSERT INTO COPIAS VALUES (5, 'Copia');
INSERT INTO COPIAS VALUES (6, 'Copia');
INSERT INTO COPIAS VALUES (7, 'Copia');
INSERT INTO COPIAS VALUES (8, 'Copia');
INSERT INTO COPIAS VALUES (9, 'Copia');
INSERT INTO COPIAS VALUES (10, 'Copia');
INSERT INTO COPIAS VALUES (11, 'Copia');
INSERT INTO COPIAS VALUES (12, 'Copia');
INSERT INTO COPIAS VALUES (13, 'Copia');
INSERT INTO COPIAS VALUES (14, 'Copia');
INSERT INTO COPIAS VALUES (15, 'Copia');
INSERT INTO COPIAS VALUES (16, 'Copia');
INSERT INTO COPIAS VALUES (17, 'Copia');
INSERT INTO COPIAS VALUES (18, 'Copia');
INSERT INTO COPIAS VALUES (19, 'Copia');
INSERT INTO COPIAS VALUES (20, 'Copia');
INSERT INTO COPIAS VALUES (21, 'Copia');
INSERT INTO COPIAS VALUES (22, 'Copia');
INSERT INTO COPIAS VALUES (23, 'Copia');
INSERT INTO COPIAS VALUES (24, 'Copia');

/* Customers: their own numbers of copies for delivery notes and invoices. */
INSERT INTO CLIENTES VALUES (1000001, '430001', 'Bar Restaurante El Grau, S.L.', 'Restaurante El Grau', 'B12345674',
  'Paseo Buenavista 28', '12100', 'El Grau de Castelló', 'Castellón', '964 281 122', 'reservas@restauranteelgrau.es',
  'Transferencia a 30 días', 1, 2, 1);
INSERT INTO CLIENTES VALUES (1000001, '430002', 'Supermercados La Plana, S.A.', 'Súper La Plana', 'A12000027',
  'Avenida del Mar 45', '12003', 'Castelló de la Plana', 'Castellón', '964 222 333', 'compras@superlaplana.es',
  'Recibo domiciliado a 60 días', 2, 1, 2);
INSERT INTO CLIENTES VALUES (1000001, '430003', 'Hotel Miramar Benicàssim, S.L.', 'Hotel Miramar', 'B12555896',
  'Avenida Ferrandis Salvador 80', '12560', 'Benicàssim', 'Castellón', '964 300 500', 'economato@hotelmiramar.es',
  'Transferencia a 45 días', 1, 1, 1);
INSERT INTO CLIENTES VALUES (1000001, '430004', 'Ajuntament de Vila-real', 'Ajuntament de Vila-real', 'P1213500J',
  'Plaça Major 1', '12540', 'Vila-real', 'Castellón', '964 547 000', 'contractacio@vila-real.es',
  'Transferencia a 30 días', 1, 1, 3);
INSERT INTO CLIENTES VALUES (1000001, '430005', 'Construcciones Hermanos Ribera, S.L.', 'Hermanos Ribera', 'B12444781',
  'Calle Mayor 12', '12570', 'Alcalà de Xivert', 'Castellón', '964 410 220', 'obras@hermanosribera.es',
  'Pagaré a 90 días', 1, 1, 1);
INSERT INTO CLIENTES VALUES (1000001, '430006', 'Laboratorio Agroalimentario del Mediterráneo, S.L.', 'LAM Laboratorio', 'B46778899',
  'Calle Ciudad de Barcelona 9', '46988', 'Paterna', 'Valencia', '961 340 870', 'calidad@lamlab.es',
  'Transferencia a 30 días', 1, 1, 1);
INSERT INTO CLIENTES VALUES (1000001, '430007', 'Juan Martínez Ferrer', 'Juan Martínez Ferrer', '20458733K',
  'Calle Enmedio 7, 3.º B', '12001', 'Castelló de la Plana', 'Castellón', '654 321 987', 'jmartinez@correo.es',
  'Tarjeta', 1, 1, 1);
INSERT INTO CLIENTES VALUES (1000001, '430008', 'Cafetería Ñam Ñam, C.B.', 'Cafetería Ñam Ñam', 'E12999888',
  'Calle Colón 3', '46004', 'València', 'Valencia', '963 515 151', 'hola@cafeterianamnam.es',
  'Contado', 1, 1, 1);

INSERT INTO PROVEEDORES VALUES (1000001, 'P001', 'Aceites Sierra de Espadán, S.Coop.V.', 'F12111222',
  'Camino de la Almazara s/n', '12440', 'Sot de Ferrer', 'Castellón', '964 610 100', 'ventas@aceitesespadan.es');
INSERT INTO PROVEEDORES VALUES (1000001, 'P002', 'Arrocería del Delta, S.A.', 'A43222333',
  'Carretera de Amposta km 3', '43870', 'Amposta', 'Tarragona', '977 700 800', 'pedidos@arroceriadelta.es');
INSERT INTO PROVEEDORES VALUES (1000001, 'P003', 'Cafés Torrefactos Mediterráneo, S.L.', 'B46333444',
  'Calle Tostadores 5', '46200', 'Paiporta', 'Valencia', '961 970 300', 'comercial@cafesmediterraneo.es');

INSERT INTO FAMILIAS VALUES (1000001, 'ACE', 'Aceites y vinagres');
INSERT INTO FAMILIAS VALUES (1000001, 'ARR', 'Arroces y legumbres');
INSERT INTO FAMILIAS VALUES (1000001, 'BEB', 'Bebidas');
INSERT INTO FAMILIAS VALUES (1000001, 'CAF', 'Cafés e infusiones');
INSERT INTO FAMILIAS VALUES (1000001, 'CON', 'Conservas');
INSERT INTO FAMILIAS VALUES (1000001, 'REP', 'Repuestos y servicio técnico');

INSERT INTO ARTICULOS VALUES (1000001, 'ACE001', 'Aceite de oliva virgen extra Espadán 5 l', '8412345000010', 'ACE', 'ud', 'Garrafa 5 l', 24.80, 4, 'A-01-02');
INSERT INTO ARTICULOS VALUES (1000001, 'ACE002', 'Aceite de oliva virgen extra Espadán 1 l', '8412345000027', 'ACE', 'ud', 'Botella 1 l', 5.90, 4, 'A-01-03');
INSERT INTO ARTICULOS VALUES (1000001, 'ACE003', 'Vinagre de Jerez reserva 500 ml', '8412345000034', 'ACE', 'ud', 'Botella 500 ml', 2.10, 21, 'A-01-05');
INSERT INTO ARTICULOS VALUES (1000001, 'ARR001', 'Arroz bomba D.O. Valencia 1 kg', '8412345000041', 'ARR', 'ud', 'Saco tela 1 kg', 3.20, 4, 'A-02-01');
INSERT INTO ARTICULOS VALUES (1000001, 'ARR002', 'Arroz redondo senia 5 kg', '8412345000058', 'ARR', 'ud', 'Saco 5 kg', 7.40, 4, 'A-02-02');
INSERT INTO ARTICULOS VALUES (1000001, 'ARR003', 'Garrofó seco 1 kg', '8412345000065', 'ARR', 'ud', 'Bolsa 1 kg', 4.60, 4, 'A-02-04');
INSERT INTO ARTICULOS VALUES (1000001, 'BEB001', 'Agua mineral natural 1,5 l (pack 6)', '8412345000072', 'BEB', 'pack', 'Pack 6 x 1,5 l', 1.55, 10, 'B-01-01');
INSERT INTO ARTICULOS VALUES (1000001, 'BEB002', 'Horchata de chufa D.O. 1 l', '8412345000089', 'BEB', 'ud', 'Brik 1 l', 1.35, 10, 'F-01-01');
INSERT INTO ARTICULOS VALUES (1000001, 'BEB003', 'Vino tinto D.O. Utiel-Requena crianza 75 cl', '8412345000096', 'BEB', 'ud', 'Botella 75 cl', 3.95, 21, 'B-02-03');
INSERT INTO ARTICULOS VALUES (1000001, 'BEB004', 'Cerveza rubia 33 cl (caja 24)', '8412345000102', 'BEB', 'caja', 'Caja 24 x 33 cl', 9.80, 21, 'B-03-01');
INSERT INTO ARTICULOS VALUES (1000001, 'CAF001', 'Café en grano mezcla 70/30 1 kg', '8412345000119', 'CAF', 'kg', 'Bolsa válvula 1 kg', 11.20, 10, 'C-01-01');
INSERT INTO ARTICULOS VALUES (1000001, 'CAF002', 'Café descafeinado monodosis (caja 100)', '8412345000126', 'CAF', 'caja', 'Caja 100 ud', 14.50, 10, 'C-01-02');
INSERT INTO ARTICULOS VALUES (1000001, 'CAF003', 'Infusión manzanilla (caja 100 sobres)', '8412345000133', 'CAF', 'caja', 'Caja 100 sobres', 3.60, 10, 'C-01-04');
INSERT INTO ARTICULOS VALUES (1000001, 'CON001', 'Atún en aceite de oliva 900 g', '8412345000140', 'CON', 'ud', 'Lata 900 g', 8.90, 10, 'A-03-01');
INSERT INTO ARTICULOS VALUES (1000001, 'CON002', 'Pimiento del piquillo 1 kg', '8412345000157', 'CON', 'ud', 'Lata 1 kg', 4.30, 10, 'A-03-02');
INSERT INTO ARTICULOS VALUES (1000001, 'CON003', 'Tomate triturado 5 kg', '8412345000164', 'CON', 'ud', 'Lata 5 kg', 3.70, 10, 'A-03-03');
INSERT INTO ARTICULOS VALUES (1000001, 'REP001', 'Junta portafiltro 73 mm', NULL, 'REP', 'ud', NULL, 2.40, 21, 'T-01-01');
INSERT INTO ARTICULOS VALUES (1000001, 'REP002', 'Electroválvula 3 vías 230 V', NULL, 'REP', 'ud', NULL, 38.00, 21, 'T-01-02');
INSERT INTO ARTICULOS VALUES (1000001, 'REP003', 'Gas refrigerante R-290 (botella 370 g)', NULL, 'REP', 'ud', NULL, 46.00, 21, 'T-01-03');
INSERT INTO ARTICULOS VALUES (1000001, 'REP004', 'Cafetera profesional 2 grupos', NULL, 'REP', 'ud', NULL, 2150.00, 21, 'T-02-01');
INSERT INTO ARTICULOS VALUES (1000001, 'REP005', 'Molinillo dosificador 64 mm', NULL, 'REP', 'ud', NULL, 520.00, 21, 'T-02-02');
INSERT INTO ARTICULOS VALUES (1000001, 'REP006', 'Descalcificador automático 8 l', NULL, 'REP', 'ud', NULL, 165.00, 21, 'T-02-03');

INSERT INTO LOTES VALUES (1000001, 'ACE001', 'L2611-0457', '2028-05-31', 'Almazara de Sot de Ferrer');
INSERT INTO LOTES VALUES (1000001, 'ACE002', 'L2611-0461', '2028-05-31', 'Almazara de Sot de Ferrer');
INSERT INTO LOTES VALUES (1000001, 'ARR001', 'AB-26-0912', '2027-09-30', 'Molino de Sueca');
INSERT INTO LOTES VALUES (1000001, 'ARR002', 'AS-26-1004', '2027-10-31', 'Molino de Sueca');
INSERT INTO LOTES VALUES (1000001, 'BEB002', 'H261201', '2026-12-27', 'Alboraia');
INSERT INTO LOTES VALUES (1000001, 'BEB003', 'UR2023C', '2029-12-31', 'Bodega de Utiel');
INSERT INTO LOTES VALUES (1000001, 'CAF001', 'T-48-26', '2027-11-30', 'Tostadero de Paiporta');
INSERT INTO LOTES VALUES (1000001, 'CON001', 'AT-0925', '2030-09-30', 'Conservera de Burela');

INSERT INTO TARIFAS VALUES (1000001, 1, 'Hostelería');
INSERT INTO TARIFAS VALUES (1000001, 2, 'Distribución y tiendas');
INSERT INTO TARIFAS VALUES (1000001, 3, 'Administraciones públicas');
INSERT INTO TARIFASARTICULOS SELECT EMPRESA, 1, ARTICULO, CAST(PRECIOCOSTE * 1.35 AS NUMERIC(15,2)) FROM ARTICULOS;
INSERT INTO TARIFASARTICULOS SELECT EMPRESA, 2, ARTICULO, CAST(PRECIOCOSTE * 1.22 AS NUMERIC(15,2)) FROM ARTICULOS;
INSERT INTO TARIFASARTICULOS SELECT EMPRESA, 3, ARTICULO, CAST(PRECIOCOSTE * 1.18 AS NUMERIC(15,2)) FROM ARTICULOS;

/* ---- Quotations: a works quotation with chapters, in two versions ---- */
INSERT INTO PRESUPUESTOS VALUES (1000001, '1', 'OBRA', 1, 1, '2026-11-20', '430005',
  'Reforma de la cafetería del centro social de Alcalà de Xivert', 30, 'Primera versión.');
INSERT INTO PRESUPUESTOS VALUES (1000001, '1', 'OBRA', 1, 2, '2026-12-02', '430005',
  'Reforma de la cafetería del centro social de Alcalà de Xivert', 30,
  'Segunda versión: se añade el descalcificador y se ajusta el precio de la instalación frigorífica. Precios válidos salvo error tipográfico; IVA no incluido en los precios unitarios.');
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 1, '01 Equipamiento de barra', 'REP004', 'Cafetera profesional 2 grupos, acero inoxidable', 1, 2890.00, 5, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 2, '01 Equipamiento de barra', 'REP005', 'Molinillo dosificador 64 mm', 1, 690.00, 5, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 3, '01 Equipamiento de barra', 'REP006', 'Descalcificador automático 8 l', 1, 225.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 4, '02 Instalación frigorífica', NULL, 'Botellero frigorífico 3 puertas, instalado', 1, 1480.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 5, '02 Instalación frigorífica', 'REP003', 'Carga de gas refrigerante R-290', 2, 62.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 6, '02 Instalación frigorífica', NULL, 'Línea frigorífica aislada, por metro', 14, 28.50, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 7, '03 Mano de obra', NULL, 'Oficial instalador, por hora', 16, 38.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 8, '03 Mano de obra', NULL, 'Ayudante, por hora', 16, 26.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS VALUES (1000001, '1', 'OBRA', 1, 2, 9, '03 Mano de obra', NULL, 'Desplazamiento y puesta en marcha', 1, 95.00, 0, 21);
INSERT INTO PRESUPUESTOSLINEAS SELECT EMPRESA, DELEGACION, TIPOPRESUPUESTO, PRESUPUESTO, 1, LINEA, CAPITULO, ARTICULO,
  DESCRIPCION, CANTIDAD, PRECIO, DTO, IVA FROM PRESUPUESTOSLINEAS WHERE NROVERSION = 2 AND LINEA <> 3;

/* ---- Sales orders ---- */
INSERT INTO PEDIDOSVENTA VALUES (1000001, '1', '1', 1, '2026-12-01', '2026-12-03', '430001', 'EG-2026-118', 'Entregar antes de las 10:00 por la puerta de cocina.');
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 1, 'ACE001', 'Aceite de oliva virgen extra Espadán 5 l', 6, 6, 33.48, 0, 4);
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 2, 'ARR001', 'Arroz bomba D.O. Valencia 1 kg', 20, 20, 4.32, 0, 4);
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 3, 'BEB003', 'Vino tinto D.O. Utiel-Requena crianza 75 cl', 24, 24, 5.33, 10, 21);
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 4, 'CAF001', 'Café en grano mezcla 70/30 1 kg', 10, 8, 15.12, 0, 10);
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 5, 'BEB002', 'Horchata de chufa D.O. 1 l', 12, 12, 1.82, 0, 10);
INSERT INTO PEDIDOSVENTALINEAS VALUES (1000001, '1', '1', 1, 6, 'CON002', 'Pimiento del piquillo 1 kg', 4, 0, 5.81, 0, 10);

/* ---- Delivery notes ---- */
/* 1: the README's main job. Lines with lots and one discount. */
INSERT INTO ALBARANESVENTA VALUES (1000001, '1', '1', 1, '2026-12-03', '430001', 'CS', 1, 'EG-2026-118', 'Reparto propio, ruta 2', 4, NULL,
  'Falta el café descafeinado: se servirá en el próximo reparto.');
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 1, 1, 'ACE001', 'Aceite de oliva virgen extra Espadán 5 l', 'L2611-0457', 6, 33.48, 0, 4);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 1, 2, 'ARR001', 'Arroz bomba D.O. Valencia 1 kg', 'AB-26-0912', 20, 4.32, 0, 4);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 1, 3, 'BEB003', 'Vino tinto D.O. Utiel-Requena crianza 75 cl', 'UR2023C', 24, 5.33, 10, 21);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 1, 4, 'CAF001', 'Café en grano mezcla 70/30 1 kg', 'T-48-26', 8, 15.12, 0, 10);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 1, 5, 'BEB002', 'Horchata de chufa D.O. 1 l', 'H261201', 12, 1.82, 0, 10);
/* 2: no line has a discount, so the discount column is hidden. */
INSERT INTO ALBARANESVENTA VALUES (1000001, '1', '1', 2, '2026-12-04', '430002', 'CS', NULL, 'SLP-77812', 'Transportes Vicent', 2, NULL, NULL);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 2, 1, 'ACE002', 'Aceite de oliva virgen extra Espadán 1 l', 'L2611-0461', 60, 7.20, 0, 4);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 2, 2, 'BEB001', 'Agua mineral natural 1,5 l (pack 6)', NULL, 80, 1.89, 0, 10);
INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 2, 3, 'CON003', 'Tomate triturado 5 kg', NULL, 10, 4.51, 0, 10);

/* 11 to 14: the hotel's delivery notes of November, gathered in invoice 7. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE n INTEGER = 0;
  DECLARE l INTEGER;
  DECLARE art VARCHAR(50);
  DECLARE des VARCHAR(200);
  DECLARE pre NUMERIC(15,4);
  DECLARE iva NUMERIC(5,2);
BEGIN
  WHILE (n < 4) DO
  BEGIN
    INSERT INTO ALBARANESVENTA VALUES (1000001, '1', '1', 11 + :n, DATEADD(7 * :n DAY TO DATE '2026-11-03'), '430003', 'CS',
      NULL, 'HM-' || (4410 + :n), 'Reparto propio, ruta 5', 6 + :n, 7, NULL);
    l = 0;
    FOR SELECT A.ARTICULO, A.DESCRIPCION, T.PRECIO, A.IVA FROM ARTICULOS A
        JOIN TARIFASARTICULOS T ON T.EMPRESA = A.EMPRESA AND T.ARTICULO = A.ARTICULO AND T.TARIFA = 1
        WHERE A.EMPRESA = 1000001 AND A.FAMILIA <> 'REP' ORDER BY A.ARTICULO
        INTO :art, :des, :pre, :iva DO
    BEGIN
      l = l + 1;
      IF (MOD(:l + :n, 5) <> 0) THEN
        INSERT INTO ALBARANESVENTALINEAS VALUES (1000001, '1', '1', 11 + :n, :l, :art, :des, NULL,
          2 + MOD(:l * 7 + :n * 3, 11), :pre, IIF(MOD(:l, 6) = 0, 5, 0), :iva);
    END
    n = n + 1;
  END
END^
SET TERM ; ^

/* ---- Invoices ---- */
INSERT INTO FACTURASVENTA VALUES (1000001, '1', '1', 7, 'A', '2026-11-30', '430003', 'Transferencia a 45 días', '2027-01-14');

/* ---- Charges: a charge note for the town hall's events ---- */
INSERT INTO CARGOS VALUES (1000001, '1', '1', 3, '2026-12-05', '430004', 'Servicio de catering de las fiestas patronales');
INSERT INTO CARGOSLINEAS VALUES (1000001, '1', '1', 3, 1, '2026-11-14', 'Vino de honor en el Ajuntament (120 personas)', 960.00);
INSERT INTO CARGOSLINEAS VALUES (1000001, '1', '1', 3, 2, '2026-11-15', 'Paella popular en la plaza Major: arroz, aceite y garrofó', 1245.50);
INSERT INTO CARGOSLINEAS VALUES (1000001, '1', '1', 3, 3, '2026-11-15', 'Bebidas para la paella popular', 688.20);
INSERT INTO CARGOSLINEAS VALUES (1000001, '1', '1', 3, 4, '2026-11-16', 'Alquiler de cafetera y menaje, tres días', 180.00);

/* ---- Purchases ---- */
INSERT INTO PEDIDOSCOMPRA VALUES (1000001, '1', 'MER', 21, '2026-11-25', '2026-12-01', 'P001', 'CS', 'Palés completos, por favor.');
INSERT INTO PEDIDOSCOMPRALINEAS VALUES (1000001, '1', 'MER', 21, 1, 'ACE001', 'Aceite de oliva virgen extra Espadán 5 l', 120, 24.80, 2, 4);
INSERT INTO PEDIDOSCOMPRALINEAS VALUES (1000001, '1', 'MER', 21, 2, 'ACE002', 'Aceite de oliva virgen extra Espadán 1 l', 480, 5.90, 2, 4);
INSERT INTO PEDIDOSCOMPRALINEAS VALUES (1000001, '1', 'MER', 21, 3, 'ACE003', 'Vinagre de Jerez reserva 500 ml', 96, 2.10, 0, 21);

INSERT INTO ALBARANESCOMPRA VALUES (1000001, '1', 'MER', 'P001', 35, 'AE-88123', '2026-12-01', 'CS', 21, 'Vicente Llorens', 12);
INSERT INTO ALBARANESCOMPRALINEAS VALUES (1000001, '1', 'MER', 'P001', 35, 1, 'ACE001', 'Aceite de oliva virgen extra Espadán 5 l', 'L2611-0457', '2028-05-31', 120, 24.80, 2, 4, NULL);
INSERT INTO ALBARANESCOMPRALINEAS VALUES (1000001, '1', 'MER', 'P001', 35, 2, 'ACE002', 'Aceite de oliva virgen extra Espadán 1 l', 'L2611-0461', '2028-05-31', 480, 5.90, 2, 4, NULL);
INSERT INTO ALBARANESCOMPRALINEAS VALUES (1000001, '1', 'MER', 'P001', 35, 3, 'ACE003', 'Vinagre de Jerez reserva 500 ml', NULL, NULL, 96, 2.10, 0, 21, NULL);
INSERT INTO ALBARANESCOMPRA VALUES (1000001, '1', 'MER', 'P003', 36, 'CM-5521', '2026-12-02', 'CS', NULL, 'Vicente Llorens', 12);
INSERT INTO ALBARANESCOMPRALINEAS VALUES (1000001, '1', 'MER', 'P003', 36, 1, 'CAF001', 'Café en grano mezcla 70/30 1 kg', 'T-48-26', '2027-11-30', 150, 11.20, 0, 10, NULL);
INSERT INTO ALBARANESCOMPRALINEAS VALUES (1000001, '1', 'MER', 'P003', 36, 2, 'CAF002', 'Café descafeinado monodosis (caja 100)', NULL, NULL, 40, 14.50, 0, 10, NULL);

INSERT INTO FACTURASCOMPRA VALUES (1000001, '1', 'MER', 'P001', 12, 'FV-2026/3318', '2026-12-05', '2027-01-04');
UPDATE ALBARANESCOMPRA SET NUMEROFACTURA = 12 WHERE PROVEEDOR = 'P001';
INSERT INTO FACTURASCOMPRA VALUES (1000001, '1', 'MER', 'P003', 12, 'CM-F-901', '2026-12-06', '2027-02-04');
UPDATE ALBARANESCOMPRA SET NUMEROFACTURA = 12 WHERE PROVEEDOR = 'P003';

/* ---- Stock movements ---- */
INSERT INTO MOVIMIENTOS VALUES (1000001, '1', 501, 'E', '2026-12-01', 'CS', 'Entrada por regularización de inventario', 'INV-2026-12', 'ALMACEN');
INSERT INTO MOVIMIENTOSLINEAS VALUES (1000001, '1', 501, 1, 'CON001', 'AT-0925', 12, 8.90);
INSERT INTO MOVIMIENTOSLINEAS VALUES (1000001, '1', 501, 2, 'CON002', NULL, 6, 4.30);
INSERT INTO MOVIMIENTOSLINEAS VALUES (1000001, '1', 501, 3, 'ARR003', NULL, 15, 4.60);
INSERT INTO MOVIMIENTOS VALUES (1000001, '1', 502, 'S', '2026-12-02', 'CSF', 'Salida por caducidad y merma', 'MERMA-48', 'ALMACEN');
INSERT INTO MOVIMIENTOSLINEAS VALUES (1000001, '1', 502, 1, 'BEB002', 'H261201', 18, 1.35);
INSERT INTO MOVIMIENTOSLINEAS VALUES (1000001, '1', 502, 2, 'CON003', NULL, 2, 3.70);

/* ---- Warehouse orders: a transfer to València and an order to a supplier ---- */
INSERT INTO PEDIDOSALMACEN VALUES (1000001, 61, 'T', '2026-12-03', 'CS', 'VLC', NULL, 'Marta Soler (València)', 'Cargar en el camión del jueves.');
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 1, 'ACE001', 40, NULL);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 2, 'ARR001', 120, NULL);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 3, 'ARR002', 30, NULL);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 4, 'BEB001', 200, NULL);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 5, 'CAF001', 25, NULL);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 61, 6, 'CON001', 18, NULL);
INSERT INTO PEDIDOSALMACEN VALUES (1000001, 62, 'P', '2026-12-03', 'CS', NULL, 'P002', 'Vicente Llorens', 'Reposición de arroces para la campaña de Navidad.');
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 62, 1, 'ARR001', 600, 3.20);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 62, 2, 'ARR002', 150, 7.40);
INSERT INTO PEDIDOSALMACENLINEAS VALUES (1000001, 62, 3, 'ARR003', 80, 4.60);

/* ---- Stores, sections and the shortage order of store 3 ---- */
INSERT INTO TIENDAS VALUES (1000001, 1, 'Súper Almenara Centro', 'Castelló de la Plana');
INSERT INTO TIENDAS VALUES (1000001, 2, 'Súper Almenara Grau', 'El Grau de Castelló');
INSERT INTO TIENDAS VALUES (1000001, 3, 'Súper Almenara Vila-real', 'Vila-real');
INSERT INTO TIENDAS VALUES (1000001, 4, 'Súper Almenara Benicàssim', 'Benicàssim');
INSERT INTO TIENDAS VALUES (1000001, 5, 'Súper Almenara Onda', 'Onda');
INSERT INTO TIENDAS VALUES (1000001, 6, 'Súper Almenara Russafa', 'València');
INSERT INTO TIENDAS VALUES (1000001, 7, 'Súper Almenara Alfafar', 'Alfafar');
INSERT INTO TIENDAS VALUES (1000001, 8, 'Súper Almenara Paterna', 'Paterna');
INSERT INTO SECCIONES VALUES (1000001, 1, 'Alimentación seca');
INSERT INTO SECCIONES VALUES (1000001, 2, 'Bebidas');
INSERT INTO SECCIONES VALUES (1000001, 3, 'Frescos');
INSERT INTO SECCIONES VALUES (1000001, 4, 'Droguería');
INSERT INTO SECCIONES VALUES (1000001, 5, 'Cafetería');

INSERT INTO PEDIDOSFALTAS VALUES (1000001, '1', 17, '2026-12-04', 3, 4071);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 1, '1', 'ARR001', 48, 36);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 2, '1', 'ARR003', 24, 0);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 3, '1', 'CON002', 12, 6);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 4, '2', 'BEB002', 60, 42);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 5, '2', 'BEB004', 20, 15);
INSERT INTO PEDIDOSFALTASLINEAS VALUES (1000001, '1', 17, 6, '5', 'CAF002', 10, 4);

/* ---- Technical service ---- */
INSERT INTO TECNICOS VALUES (1000001, 'T01', 'Pau Gimeno');
INSERT INTO TECNICOS VALUES (1000001, 'T02', 'Lucía Navarro');
INSERT INTO TECNICOS VALUES (1000001, 'T03', 'Andrés Beltrán');

/* Work reports: 31 is finished (signed-off template), 32 still open. */
INSERT INTO PARTESTRABAJOS VALUES (1000001, '1', 31, 'TERMINADO', '2026-12-02', '430001',
  'Revisión de la cafetería y cambio de electroválvula; carga de gas en la cámara de bebidas.');
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 1, 'Mano de obra', 'T01', 'Diagnóstico y sustitución de electroválvula', 1.5, 38.00);
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 2, 'Mano de obra', 'T02', 'Detección de fugas y carga de gas', 2, 38.00);
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 3, 'Material', NULL, 'Electroválvula 3 vías 230 V', 1, 52.00);
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 4, 'Material', NULL, 'Gas refrigerante R-290 (botella 370 g)', 1, 62.00);
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 5, 'Material', NULL, 'Junta portafiltro 73 mm', 2, 3.50);
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 31, 6, 'Desplazamiento', NULL, 'Desplazamiento zona Castelló', 1, 25.00);
INSERT INTO PARTESTRABAJOS VALUES (1000001, '1', 32, 'PENDIENTE', '2026-12-05', '430008',
  'La cafetera no calienta el segundo grupo.');
INSERT INTO PARTESTRABAJOSLINEAS VALUES (1000001, '1', 32, 1, 'Mano de obra', 'T03', 'Diagnóstico inicial', 0.5, 38.00);

INSERT INTO ORDENESTRABAJO VALUES (1000001, 88, '2026-12-01', '2026-12-09', '430003', 'EN CURSO', 'Alta', 'T02',
  'Cámara frigorífica de cocina (3 x 2 m)', 'La cámara no baja de 8 °C; el compresor arranca y para cada pocos minutos.');
INSERT INTO ORDENESTRABAJOTAREAS VALUES (1000001, 88, 1, 'Comprobar presiones y temperatura de evaporación', 1, 'Hecha');
INSERT INTO ORDENESTRABAJOTAREAS VALUES (1000001, 88, 2, 'Revisar presostato y relé térmico del compresor', 1.5, 'Hecha');
INSERT INTO ORDENESTRABAJOTAREAS VALUES (1000001, 88, 3, 'Sustituir presostato de baja', 1, 'Pendiente');
INSERT INTO ORDENESTRABAJOTAREAS VALUES (1000001, 88, 4, 'Prueba de funcionamiento 24 h y registro de temperaturas', 0.5, 'Pendiente');
INSERT INTO ORDENESTRABAJOESTADOS VALUES (1000001, 88, 1, 'ABIERTA', '2026-12-01 09:12:00', 'DEMO');
INSERT INTO ORDENESTRABAJOESTADOS VALUES (1000001, 88, 2, 'ASIGNADA', '2026-12-01 09:40:00', 'DEMO');
INSERT INTO ORDENESTRABAJOESTADOS VALUES (1000001, 88, 3, 'EN CURSO', '2026-12-02 08:05:00', 'SAT');

INSERT INTO OFERTAS VALUES (1000001, 140, '2026-12-04', '430008', 'Renovación del equipo de café de la cafetería', 30,
  'Instalación en 5 días laborables desde la aceptación',
  'Forma de pago: 40 % a la aceptación y 60 % a la puesta en marcha. Garantía de 2 años en piezas y mano de obra. Incluye formación del personal de barra (2 horas).');
INSERT INTO OFERTASLINEAS VALUES (1000001, 140, 1, 'REP004', 'Cafetera profesional 2 grupos, acero inoxidable', 1, 2890.00, 8);
INSERT INTO OFERTASLINEAS VALUES (1000001, 140, 2, 'REP005', 'Molinillo dosificador 64 mm', 1, 690.00, 8);
INSERT INTO OFERTASLINEAS VALUES (1000001, 140, 3, 'REP006', 'Descalcificador automático 8 l', 1, 225.00, 0);
INSERT INTO OFERTASLINEAS VALUES (1000001, 140, 4, NULL, 'Instalación, conexiones de agua y desagüe', 1, 180.00, 0);
INSERT INTO OFERTASLINEAS VALUES (1000001, 140, 5, 'CAF001', 'Café en grano mezcla 70/30 1 kg (primer pedido)', 20, 15.12, 10);

INSERT INTO MALETINES VALUES (1000001, 'MT-0042', 1, '2025-12-10', '2026-12-10', '430006', 'Maletín de termómetros de control APPCC', 'T03', 'PC-TEMP-02 rev. 4', 21.5, 48);
INSERT INTO MALETINES VALUES (1000001, 'MT-0042', 2, '2026-12-09', '2027-12-09', '430006', 'Maletín de termómetros de control APPCC', 'T03', 'PC-TEMP-02 rev. 5', 21.8, 46);
INSERT INTO MALETINESINSTRUMENTOS VALUES (1000001, 'MT-0042', 2, 1, 'Termómetro de sonda de penetración', 'TP-30188', '0,0 °C', '0,1 °C', '± 0,5 °C', 'APTO');
INSERT INTO MALETINESINSTRUMENTOS VALUES (1000001, 'MT-0042', 2, 2, 'Termómetro de sonda de penetración', 'TP-30188', '75,0 °C', '74,8 °C', '± 0,5 °C', 'APTO');
INSERT INTO MALETINESINSTRUMENTOS VALUES (1000001, 'MT-0042', 2, 3, 'Termómetro de infrarrojos', 'IR-7712', '-18,0 °C', '-18,9 °C', '± 1,0 °C', 'APTO');
INSERT INTO MALETINESINSTRUMENTOS VALUES (1000001, 'MT-0042', 2, 4, 'Termómetro de infrarrojos', 'IR-7712', '60,0 °C', '61,4 °C', '± 1,0 °C', 'NO APTO');
INSERT INTO MALETINESINSTRUMENTOS VALUES (1000001, 'MT-0042', 2, 5, 'Registrador de temperatura', 'DL-2290', '4,0 °C', '4,2 °C', '± 0,5 °C', 'APTO');

/* ---- Van rental ---- */
INSERT INTO VEHICULOS VALUES (1000001, '1234-LMN', 'Renault', 'Kangoo Furgón 1.5 dCi', 'F1', 'Blanco', 'VF1FW0ZH123456789', 48210, 'Diésel', 2, 'Castelló');
INSERT INTO VEHICULOS VALUES (1000001, '2345-LPR', 'Citroën', 'Jumpy Furgón L2', 'F2', 'Blanco', 'VF7VAAHMK12345678', 61877, 'Diésel', 3, 'Castelló');
INSERT INTO VEHICULOS VALUES (1000001, '3456-LRS', 'Ford', 'Transit Custom 300 L1', 'F2', 'Gris', 'WF0YXXTTGYKA12345', 35440, 'Diésel', 3, 'Castelló');
INSERT INTO VEHICULOS VALUES (1000001, '4567-LTV', 'Fiat', 'Ducato Maxi 35 L4H2', 'F3', 'Blanco', 'ZFA25000002Z12345', 89120, 'Diésel', 3, 'València');
INSERT INTO VEHICULOS VALUES (1000001, '5678-LWX', 'Peugeot', 'e-Partner Furgón', 'F1E', 'Azul', 'VR3EFZKXZP1234567', 12030, 'Eléctrico', 2, 'València');

INSERT INTO RESERVAS VALUES (1000001, 2051, '2026-12-01', '430007', 'F2', '2026-12-12 09:00:00', '2026-12-14 20:00:00',
  'Castelló', 'Castelló', 62.00, 'Carretilla de mano; seguro a todo riesgo');
INSERT INTO CONTRATOS VALUES (1000001, 1733, 2051, '2026-12-12', '430007', 'Juan Martínez Ferrer', 'B 20458733K',
  '3456-LRS', '2026-12-12 09:20:00', '2026-12-14 19:45:00', 35440, 35812, 'Lleno', 300.00);
INSERT INTO CONTRATOSCONCEPTOS VALUES (1000001, 1733, 1, 'Alquiler furgón grupo F2, días', 3, 62.00);
INSERT INTO CONTRATOSCONCEPTOS VALUES (1000001, 1733, 2, 'Seguro a todo riesgo sin franquicia, días', 3, 18.00);
INSERT INTO CONTRATOSCONCEPTOS VALUES (1000001, 1733, 3, 'Carretilla de mano', 1, 12.00);
INSERT INTO CONTRATOSCONCEPTOS VALUES (1000001, 1733, 4, 'Kilómetros adicionales (sobre 300 incluidos)', 72, 0.25);
INSERT INTO FACTURASALQUILER VALUES (1000001, 'R', 905, '2026-12-14', 1733, '430007');

COMMIT;
