var Total: Integer; Names: array[1..3] of String; G: String;
const Limit = 2;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Total := Total + <DS."N">;
  Memo1.Visible := <DS."N"> > Limit;
  if Engine.FreeSpace < 20 then Engine.NewPage;
  MasterData1.Height := MasterData1.Height + 1;
end;
procedure Memo1OnAfterData(Sender: TfrxComponent);
begin
  Memo1.Text := 'x' + Memo1.Text; TfrxMemoView(Sender).Font.Style := [fsBold];
end;
procedure Footer1OnBeforePrint(Sender: TfrxComponent);
var i: Integer;
begin
  for i := 1 to 3 do Engine.ShowBand(Child1);
  while Engine.FreeSpace > 300 do Engine.CurY := Engine.CurY + 50;
end;
function F(n: Integer): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * F(n - 1);
end;
begin
  G := FormatFloat('#,##0.00', 1234.5) + Format('%d', [3]);
  Names[2] := Copy(G, 1, 3); Set('V', '''' + G + ''''); ShowMessage(Get('V'));
end.
