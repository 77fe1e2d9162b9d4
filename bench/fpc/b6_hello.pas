{ B6's peer: a program that writes one line, the same bytes as bench_one_line. }
program b6_hello;

begin
  write('one line'#13#10);
end.
