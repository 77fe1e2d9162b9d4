{ B1's peer: the same 2,000,000 lines as bench_lines_rt, each the number
  right-aligned in 8 places and CR LF, written to standard output. }
program b1_lines;

var
  i: longint;

begin
  for i := 1 to 2000000 do
    write(i:8, #13#10);
end.
