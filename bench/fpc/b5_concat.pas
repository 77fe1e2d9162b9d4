{ B5's peer for the kz program bench/kz/b5_concat.kz: 1,000,000 times
  r := s1 + ' jumps over ' + s2 into a string[80], then r and the total
  length of the results, CR LF. }
program b5_concat;

{$H-}

var
  s1, s2: string[20];
  r: string[80];
  k, total: longint;

begin
  s1 := 'The quick brown fox';
  s2 := 'the lazy dog.';
  total := 0;
  for k := 1 to 1000000 do
  begin
    r := s1 + ' jumps over ' + s2;
    total := total + Length(r);
  end;
  write(r, ' ', total, #13#10);
end.
