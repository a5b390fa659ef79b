{ unclosed
begin end.