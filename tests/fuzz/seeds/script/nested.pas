function Total(const items: array of Integer; factor: Integer): Integer;
var acc: Integer;
  procedure Add(k: Integer);
    function Scaled: Integer; begin Result := k * factor; end;
  begin
    acc := acc + IfThen(k > 0, Scaled, 0);
  end;
var x: Integer;
begin
  for x in items do Add(x);
  Result := acc;
end;
var a: array of Integer;
SetLength(a, 3);
a[0] := High(Byte); a[2] := Low(SmallInt);
var v: Variant := '10';
var s: String;
for var c in IntToStr(Total(a, NoBon)) do s := s + c + IfThen(v > 9, ';');
Resultat := s + IntToStr(MaxInt) + VarToStr(v * 2);
