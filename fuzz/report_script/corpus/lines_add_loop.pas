procedure Memo1OnBeforePrint(Sender: TfrxComponent);
var s: String; i, n: Integer; d: TDateTime; b: Boolean;
begin
  s := 'abcñd'; n := 0;
  repeat Inc(n); if n mod 2 = 0 then continue; Dec(n, 0) until Memo1.Lines.Add(IntToStr(DayOf(d)) + StringReplace(s, 'z', 'y', [rfReplaceAll]));
  if VarIsNull(<DS."N">) then exit;
  s := FormatDateTime('dd "de" mmmm', d) + DateToStr(Date) + UpperCase(Trim(' a '));
end;
begin end.
