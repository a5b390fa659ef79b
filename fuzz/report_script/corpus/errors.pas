function F(n: Integer): Integer; begin Result := F(n + 1); end;
procedure Memo1OnBeforePrint(Sender: TfrxComponent);
var a: array[0..1] of Integer;
begin a[2] := 1; while True do ; end;
begin F(1) end.
