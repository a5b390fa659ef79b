procedure Memo1OnBeforePrint(Sender: TfrxComponent);
var s: String; i, n: Integer; d: TDateTime; b: Boolean;
begin
  s := 'abcñd'; n := 0;
  repeat Inc(n); if n mod 2 = 0 then continue; Dec(n, 0) until n >= 5;
  case s[4] of 'ñ': n := 1; 'a'..'c': n := 2; else n := 3; end;
  for i := Length(s) downto 1 do begin Delete(s, i, 1); if i = 2 then break; end;
  Insert('zz', s, 1); i := Pos('z', s); d := EncodeDate(2024, 2, 29); d := IncMonth(d, 12);
  b := (i in [1, 3..5]) and not (s = '') or (n xor 1 = 0);
  with Memo1 do begin Left := Left + 1; Frame.Typ := 15; HAlign := haCenter; Color := clRed end;
  Memo1.Lines.Add(IntToStr(DayOf(d)) + StringReplace(s, 'z', 'y', [rfReplaceAll]));
  if VarIsNull(<DS."N">) then exit;
  s := FormatDateTime('dd "de" mmmm', d) + DateToStr(Date) + UpperCase(Trim(' a '));
end;
begin end.
