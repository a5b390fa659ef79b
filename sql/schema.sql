/*
  pelprint: every database object the program relies on.

  Runs with isql-fb on a new database whose default character set is WIN1252:
    isql-fb -q -bail -i sql/schema.sql /path/to/new.fdb
  Identifiers are unquoted, so SistemaRegistro and SISTEMAREGISTRO name the
  same table. Names and codes are VARCHAR (CHAR would come back padded).
*/

/* ---------------------------------------------------------------------------
   Registry: a tree of keys (TIPOCLAVE 0) and values (TIPOCLAVE 1) in one table.
   PADRE is the IDENTIFICADOR of the owning key, 0 directly under the root.
   VALOR holds a key's description or a value's data and has no length limit
   (dataset statements live there). CLAVE compares exactly (WIN1252 binary
   collation), so "Color" and "color" are two names.
   --------------------------------------------------------------------------- */

CREATE GENERATOR GEN_SISTEMAREGISTRO;

CREATE TABLE SISTEMAREGISTRO (
  IDENTIFICADOR INTEGER NOT NULL,
  PADRE         INTEGER DEFAULT 0 NOT NULL,
  CLAVE         VARCHAR(500) NOT NULL,
  TIPOCLAVE     INTEGER DEFAULT 0 NOT NULL,
  VALOR         BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_SISTEMAREGISTRO PRIMARY KEY (IDENTIFICADOR),
  /* Two runs creating the same key at once must not leave two rows. */
  CONSTRAINT UQ_SISTEMAREGISTRO UNIQUE (PADRE, CLAVE, TIPOCLAVE)
);

CREATE OR ALTER EXCEPTION E_REG_PATH_TOO_LONG
  'Could not preload the registry subtree: a key path in it is longer than 1000 characters';

SET TERM ^ ;

CREATE TRIGGER SISTEMAREGISTRO_BI FOR SISTEMAREGISTRO
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.IDENTIFICADOR IS NULL) THEN
    NEW.IDENTIFICADOR = GEN_ID(GEN_SISTEMAREGISTRO, 1);
END^

/* Creates the row (PPARENT, PKEY, PTYPE) with the text PVALUE and returns its
   IDENTIFICADOR. When the row exists already, or another transaction creates
   it first, the existing row's IDENTIFICADOR is returned, and then:
   - a value (PTYPE 1) takes PVALUE all the same: its caller goes on as if the
     value held that text, and the last writer wins, as with an UPDATE;
   - a key (PTYPE 0) keeps its description: keys created on the way to a
     deeper one carry an empty text, which must not wipe a real description.
   A concurrent creator that has not committed yet makes the insert wait for
   it (bounded by the caller's lock timeout).
   CREATE OR ALTER, so that this statement, run on an existing database,
   brings its procedure up to date. */
CREATE OR ALTER PROCEDURE SP_REG_ADDROW (
  PPARENT INTEGER,
  PKEY    VARCHAR(500),
  PVALUE  BLOB SUB_TYPE TEXT,
  PTYPE   INTEGER)
RETURNS (ID INTEGER)
AS
  DECLARE VARIABLE TEXTCOPY BLOB SUB_TYPE TEXT;
BEGIN
  /* A failed INSERT consumes the blob it was given ("BLOB not found" when it
     is read afterwards); a plain assignment would share it, a concatenation
     makes a blob of its own. */
  IF (PTYPE = 1) THEN
    TEXTCOPY = PVALUE || '';
  ID = NULL;
  SELECT FIRST 1 IDENTIFICADOR FROM SISTEMAREGISTRO
    WHERE PADRE = :PPARENT AND CLAVE = :PKEY AND TIPOCLAVE = :PTYPE
    INTO :ID;
  IF (ID IS NULL) THEN
  BEGIN
    ID = GEN_ID(GEN_SISTEMAREGISTRO, 1);
    BEGIN
      INSERT INTO SISTEMAREGISTRO (IDENTIFICADOR, PADRE, CLAVE, TIPOCLAVE, VALOR)
        VALUES (:ID, :PPARENT, :PKEY, :PTYPE, :PVALUE);
      EXIT;
      WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
      BEGIN
        ID = NULL;
        SELECT FIRST 1 IDENTIFICADOR FROM SISTEMAREGISTRO
          WHERE PADRE = :PPARENT AND CLAVE = :PKEY AND TIPOCLAVE = :PTYPE
          INTO :ID;
        IF (ID IS NULL) THEN
          EXCEPTION;
      END
    END
  END
  IF (PTYPE = 1) THEN
    UPDATE SISTEMAREGISTRO SET VALOR = :TEXTCOPY WHERE IDENTIFICADOR = :ID;
END^

CREATE PROCEDURE SP_REG_ADDKEY (
  PPARENT INTEGER,
  PKEY    VARCHAR(500),
  PVALUE  BLOB SUB_TYPE TEXT)
RETURNS (ID INTEGER)
AS
BEGIN
  EXECUTE PROCEDURE SP_REG_ADDROW (:PPARENT, :PKEY, :PVALUE, 0) RETURNING_VALUES :ID;
  SUSPEND;
END^

CREATE PROCEDURE SP_REG_ADDVALUE (
  PPARENT INTEGER,
  PKEY    VARCHAR(500),
  PVALUE  BLOB SUB_TYPE TEXT)
RETURNS (ID INTEGER)
AS
BEGIN
  EXECUTE PROCEDURE SP_REG_ADDROW (:PPARENT, :PKEY, :PVALUE, 1) RETURNING_VALUES :ID;
  SUSPEND;
END^

/* Every key and value below the key PID, at any depth. PPATH is that key's
   full path; PARENT is the full path of each row's key, PATH the row's own
   full path (PARENT, a backslash, KEYNAME). A key's rows come before the rows
   below it. The caller sorts by PARENT, so the path columns are only as wide
   as they must be (a wide column makes every row of the sort as wide): a
   parent path holds 1000 characters, a path 1000 + 1 + 500. A subtree with a
   key whose path is longer than 1000 characters and has rows below it raises
   E_REG_PATH_TOO_LONG instead of losing them. CREATE OR ALTER, as above. */
CREATE OR ALTER PROCEDURE SP_REG_PRELOADKEY (
  PID   INTEGER,
  PPATH VARCHAR(1000))
RETURNS (
  PARENT   VARCHAR(1000),
  KEYTYPE  INTEGER,
  PATH     VARCHAR(1501),
  ID       INTEGER,
  KEYVALUE BLOB SUB_TYPE TEXT,
  KEYNAME  VARCHAR(500))
AS
BEGIN
  FOR WITH RECURSIVE TREE (IDENTIFICADOR, TIPOCLAVE, CLAVE, PARENTPATH, FULLPATH) AS (
        SELECT R.IDENTIFICADOR, R.TIPOCLAVE, R.CLAVE,
               CAST(:PPATH AS VARCHAR(1000)),
               CAST(:PPATH || '\' || R.CLAVE AS VARCHAR(1501))
          FROM SISTEMAREGISTRO R
          WHERE R.PADRE = :PID
        UNION ALL
        SELECT C.IDENTIFICADOR, C.TIPOCLAVE, C.CLAVE,
               CAST(T.FULLPATH AS VARCHAR(1000)),
               CAST(T.FULLPATH || '\' || C.CLAVE AS VARCHAR(1501))
          FROM TREE T
          JOIN SISTEMAREGISTRO C ON C.PADRE = T.IDENTIFICADOR
          WHERE T.TIPOCLAVE = 0 AND CHAR_LENGTH(T.FULLPATH) <= 1000)
      SELECT T.PARENTPATH, T.TIPOCLAVE, T.FULLPATH, T.IDENTIFICADOR, R.VALOR, T.CLAVE
        FROM TREE T
        JOIN SISTEMAREGISTRO R ON R.IDENTIFICADOR = T.IDENTIFICADOR
      INTO :PARENT, :KEYTYPE, :PATH, :ID, :KEYVALUE, :KEYNAME
  DO
  BEGIN
    IF (KEYTYPE = 0 AND CHAR_LENGTH(PATH) > 1000) THEN
      IF (EXISTS (SELECT 1 FROM SISTEMAREGISTRO WHERE PADRE = :ID)) THEN
        EXCEPTION E_REG_PATH_TOO_LONG;
    SUSPEND;
  END
END^

SET TERM ; ^

/* ---------------------------------------------------------------------------
   Settings backed by the database: values shorter than 16384 characters in
   SISTEMACONFIG (written through SYS_SETTING_ADDVALUE), longer ones in
   SISTEMACONFIGB.
   --------------------------------------------------------------------------- */

CREATE TABLE SISTEMACONFIG (
  CLAVE VARCHAR(500) NOT NULL,
  VALOR VARCHAR(16383),
  CONSTRAINT PK_SISTEMACONFIG PRIMARY KEY (CLAVE)
);

CREATE TABLE SISTEMACONFIGB (
  CLAVE VARCHAR(500) NOT NULL,
  VALOR BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_SISTEMACONFIGB PRIMARY KEY (CLAVE)
);

SET TERM ^ ;

/* Stores PVALUE under PKEY, replacing an older value. An empty or NULL value
   means "not set" and removes the row, so that a later read falls through to
   the other sources again. */
CREATE PROCEDURE SYS_SETTING_ADDVALUE (
  PKEY   VARCHAR(500),
  PVALUE VARCHAR(16383))
AS
BEGIN
  IF (PVALUE IS NULL OR PVALUE = '') THEN
    DELETE FROM SISTEMACONFIG WHERE CLAVE = :PKEY;
  ELSE
    UPDATE OR INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES (:PKEY, :PVALUE)
      MATCHING (CLAVE);
END^

SET TERM ; ^

/* ---------------------------------------------------------------------------
   Companies and users.
   --------------------------------------------------------------------------- */

CREATE TABLE SISTEMAEMPRESAS (
  EMPRESA INTEGER NOT NULL,
  NOMBRE  VARCHAR(100),
  CONSTRAINT PK_SISTEMAEMPRESAS PRIMARY KEY (EMPRESA)
);

CREATE TABLE SISTEMAUSUARIOS (
  USUARIO VARCHAR(50) NOT NULL,
  NOMBRE  VARCHAR(100),
  CONSTRAINT PK_SISTEMAUSUARIOS PRIMARY KEY (USUARIO)
);

/* ---------------------------------------------------------------------------
   Report templates. DISENYO holds the template's bytes exactly as stored
   (binary blob: never transliterated; templates may be gzip-compressed).
   DOTMATRIX 0 or less is a graphic template, 1 to 6 a dot-matrix mode.
   --------------------------------------------------------------------------- */

CREATE TABLE SISTEMACFGDOCUMENTOS (
  TIPODOC     INTEGER NOT NULL,
  NOMBRE      VARCHAR(100) NOT NULL,
  DESCRIPCION VARCHAR(250),
  DISENYO     BLOB SUB_TYPE 0,
  DOTMATRIX   INTEGER DEFAULT 0,
  COPIAS      INTEGER DEFAULT 1,
  CONSTRAINT PK_SISTEMACFGDOCUMENTOS PRIMARY KEY (TIPODOC, NOMBRE)
);

/* The printer assigned to a user for a company, document type and template. */
CREATE TABLE SISTEMAUSUARIOSIMPRESORAS (
  USUARIO          VARCHAR(50) NOT NULL,
  TIPODOC          INTEGER NOT NULL,
  NOMBREDOC        VARCHAR(100) NOT NULL,
  EMPRESA          INTEGER NOT NULL,
  IMPRESORA        VARCHAR(250),
  IMPRESIONDIRECTA INTEGER DEFAULT 0,
  CONSTRAINT PK_SISTEMAUSUARIOSIMPRESORAS PRIMARY KEY (USUARIO, TIPODOC, NOMBREDOC, EMPRESA)
);

/* ---------------------------------------------------------------------------
   Templates configured per business setting. Every table is filtered by
   company (EMPRESA) and site (DELEGACION).
   --------------------------------------------------------------------------- */

CREATE TABLE TIPOSFACTURACION (
  EMPRESA             INTEGER NOT NULL,
  DELEGACION          VARCHAR(50) NOT NULL,
  TIPOFACTURACION     VARCHAR(50) NOT NULL,
  DESCRIPCION         VARCHAR(250),
  FORMULARIOPEDIDOS   VARCHAR(100),
  FORMULARIOALBARANES VARCHAR(100),
  FORMULARIOFACTURAS  VARCHAR(100),
  FORMULARIOCARGOS    VARCHAR(100),
  CONSTRAINT PK_TIPOSFACTURACION PRIMARY KEY (EMPRESA, DELEGACION, TIPOFACTURACION)
);

CREATE TABLE CLIENTESTIPOSFACTURACION (
  EMPRESA             INTEGER NOT NULL,
  DELEGACION          VARCHAR(50) NOT NULL,
  TIPOFACTURACION     VARCHAR(50) NOT NULL,
  CLIENTE             VARCHAR(50) NOT NULL,
  OBRA                INTEGER DEFAULT 0 NOT NULL,
  FORMULARIOPEDIDOS   VARCHAR(100),
  FORMULARIOALBARANES VARCHAR(100),
  FORMULARIOFACTURAS  VARCHAR(100),
  FORMULARIOCARGOS    VARCHAR(100),
  CONSTRAINT PK_CLIENTESTIPOSFACTURACION
    PRIMARY KEY (EMPRESA, DELEGACION, TIPOFACTURACION, CLIENTE, OBRA)
);

CREATE TABLE CLIENTESTIPOSFACTURACIONALMACEN (
  EMPRESA             INTEGER NOT NULL,
  DELEGACION          VARCHAR(50) NOT NULL,
  TIPOFACTURACION     VARCHAR(50) NOT NULL,
  ALMACEN             VARCHAR(50) NOT NULL,
  CLIENTE             VARCHAR(50) NOT NULL,
  OBRA                INTEGER DEFAULT 0 NOT NULL,
  FORMULARIOPEDIDOS   VARCHAR(100),
  FORMULARIOALBARANES VARCHAR(100),
  FORMULARIOFACTURAS  VARCHAR(100),
  FORMULARIOCARGOS    VARCHAR(100),
  CONSTRAINT PK_CLIENTESTIPOSFACTURACIONALM
    PRIMARY KEY (EMPRESA, DELEGACION, TIPOFACTURACION, ALMACEN, CLIENTE, OBRA)
);

CREATE TABLE TIPOSPRESUPUESTO (
  EMPRESA         INTEGER NOT NULL,
  DELEGACION      VARCHAR(50) NOT NULL,
  TIPOPRESUPUESTO VARCHAR(50) NOT NULL,
  DESCRIPCION     VARCHAR(250),
  FORMULARIO      VARCHAR(100),
  CONSTRAINT PK_TIPOSPRESUPUESTO PRIMARY KEY (EMPRESA, DELEGACION, TIPOPRESUPUESTO)
);

CREATE TABLE TIPOSCOMPRA (
  EMPRESA             INTEGER NOT NULL,
  DELEGACION          VARCHAR(50) NOT NULL,
  TIPOCOMPRA          VARCHAR(50) NOT NULL,
  DESCRIPCION         VARCHAR(250),
  FORMULARIOPEDIDOS   VARCHAR(100),
  FORMULARIOALBARANES VARCHAR(100),
  FORMULARIOFACTURAS  VARCHAR(100),
  CONSTRAINT PK_TIPOSCOMPRA PRIMARY KEY (EMPRESA, DELEGACION, TIPOCOMPRA)
);

/* Work-order states and the template printed for each. */
CREATE TABLE PARTESESTADOS (
  EMPRESA             INTEGER NOT NULL,
  DELEGACION          VARCHAR(50) NOT NULL,
  ESTADO              VARCHAR(50) NOT NULL,
  DESCRIPCION         VARCHAR(250),
  FORMULARIOIMPRESION VARCHAR(100),
  CONSTRAINT PK_PARTESESTADOS PRIMARY KEY (EMPRESA, DELEGACION, ESTADO)
);

CREATE TABLE PARTESTRABAJOS (
  EMPRESA     INTEGER NOT NULL,
  DELEGACION  VARCHAR(50) NOT NULL,
  NUMEROPARTE INTEGER NOT NULL,
  ESTADO      VARCHAR(50),
  FECHA       DATE,
  CLIENTE     VARCHAR(50),
  DESCRIPCION VARCHAR(250),
  CONSTRAINT PK_PARTESTRABAJOS PRIMARY KEY (EMPRESA, DELEGACION, NUMEROPARTE)
);

COMMIT;
