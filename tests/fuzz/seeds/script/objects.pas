function F(n: Integer; d: String = 'x'): String;
begin
  if n <= 0 then Exit(d);
  Result := F(n - 1, d + 'y');
end;
var b := TBox.Create(3);
try
  b.V := b.Get + 1;
  if b.V in [1, 4..6] then raise Exception.Create(F(3));
except
  on E: Exception do Resultat := E.Message + Format('%d %s', [b.V, 'z']);
end;
b.Free;
