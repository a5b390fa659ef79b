/*
  Demo database: the stores' figures for 2025 and 2026, monthly by section,
  monthly expenses and weekly sales. The numbers follow simple seasonal
  patterns so that the statistics read like a real chain's.
*/

SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE t INTEGER;
  DECLARE s INTEGER;
  DECLARE y INTEGER;
  DECLARE m INTEGER;
  DECLARE w INTEGER;
  DECLARE base NUMERIC(15,2);
  DECLARE season NUMERIC(9,4);
BEGIN
  y = 2025;
  WHILE (y <= 2026) DO
  BEGIN
    t = 1;
    WHILE (t <= 8) DO
    BEGIN
      m = 1;
      WHILE (m <= 12) DO
      BEGIN
        /* Summer and December sell more; the coast stores (2 and 4) most. */
        season = 1 + IIF(m IN (7, 8), 0.35, 0) + IIF(m = 12, 0.25, 0) + IIF(t IN (2, 4) AND m IN (6, 7, 8, 9), 0.30, 0);
        s = 1;
        WHILE (s <= 5) DO
        BEGIN
          base = (18000 + t * 1750 + MOD(t * 37 + s * 53 + m * 11, 17) * 230) / s;
          base = base * season * IIF(y = 2026, 1.06, 1);
          INSERT INTO ESTADISTICASVENTAS VALUES (1000001, :t, :s, :y, :m, :base,
            CAST(:base * (0.64 + MOD(:s * 7 + :t + :m * 5, 11) / 100.0) AS NUMERIC(15,2)),
            CAST(:base / (2.4 + :s * 0.7) AS INTEGER), CAST(:base / (18 + :s * 3) AS INTEGER));
          s = s + 1;
        END
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ADM', 'Personal de oficina', :y, :m, 3100 + :t * 120);
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ADM', 'Suministros', :y, :m, 640 + MOD(:m * 31 + :t * 7, 13) * 22 + IIF(:m IN (7, 8), 380, 0));
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ADM', 'Gestoría y asesoría', :y, :m, 420);
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ALM', 'Personal de almacén', :y, :m, 2650 + :t * 90);
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ALM', 'Transporte', :y, :m, 980 + MOD(:m * 17 + :t * 5, 11) * 45);
        INSERT INTO ESTADISTICASGASTOS VALUES (1000001, :t, 'ALM', 'Mermas', :y, :m, 150 + MOD(:m * 13 + :t * 3, 7) * 38);
        m = m + 1;
      END
      w = 1;
      WHILE (w <= 52) DO
      BEGIN
        base = (9500 + t * 640 + MOD(t * 19 + w * 29, 23) * 85)
               * IIF(y = 2026, 0.99 + MOD(t * 5 + w * 3, 13) / 100.0, 1)
               * (1 + IIF(w BETWEEN 27 AND 35, 0.3, 0) + IIF(w >= 50, 0.25, 0));
        INSERT INTO ESTADISTICASSEMANAL VALUES (1000001, :t, :y, :w, :base, CAST(:base / 3.1 AS INTEGER));
        w = w + 1;
      END
      t = t + 1;
    END
    y = y + 1;
  END
END^
SET TERM ; ^

COMMIT;
