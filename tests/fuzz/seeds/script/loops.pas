var i, s: Integer;
var a: array of String;
begin
  SetLength(a, 3);
  for i := 0 to High(a) do a[i] := IntToStr(i);
  while s < 10 do begin Inc(s); if s mod 2 = 0 then continue; end;
  case s of 1..5: Resultat := 'low'; else Resultat := a[1]; end;
end.
