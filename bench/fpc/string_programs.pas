{ The string statements of bench/string_programs_rt.cpp, as a Pascal program:
    string_programs integers FILE [all|inputs]
      the 1,000,000 integers in FILE (32-bit, little-endian: made by
      string_programs_std make-inputs), each written into a string[16]
      with WriteStr
    string_programs str FILE [all|inputs]
      the same with Str, the language's own conversion
    string_programs concat [all|inputs]
      1,000,000 times r := s1 + ' jumps over ' + s2 into a string[80]
  Without a last argument the program prints a check line (the total
  length and a mix of the last characters); with "all" it prints every
  result on a line of its own; with "inputs" it only reads the inputs.
  Lines end with CR LF, as the runtime's do. }
program string_programs;

{$mode objfpc}
{$H-}
{$Q-}
{$R-}

const
  kValueCount = 1000000;

var
  values: array of LongInt;

procedure ReadIntegers(const path: string);
var
  f: file;
begin
  Assign(f, path);
  Reset(f, 1);
  SetLength(values, kValueCount);
  BlockRead(f, values[0], kValueCount * SizeOf(LongInt));
  Close(f);
end;

var
  job, mode: string;
  all, useWriteStr: Boolean;
  total, mix: LongWord;
  k: Integer;
  s: string[16];
  s1, s2: string[20];
  r: string[80];

{ A result: written out, or taken into the check line. }
procedure Take(const t: ShortString); inline;
begin
  if all then
    Write(t, #13#10)
  else
  begin
    total := total + Length(t);
    mix := mix * 31 + Ord(t[Length(t)]);
  end;
end;

begin
  job := ParamStr(1);
  if job = 'concat' then mode := ParamStr(2) else mode := ParamStr(3);
  all := mode = 'all';
  useWriteStr := job = 'integers';
  total := 0;
  mix := 0;
  if (job = 'integers') or (job = 'str') then
  begin
    ReadIntegers(ParamStr(2));
    if mode = 'inputs' then
    begin
      Write('0 ', Length(values), #13#10);
      Halt(0);
    end;
    for k := 0 to kValueCount - 1 do
    begin
      if useWriteStr then
        WriteStr(s, values[k])
      else
        Str(values[k], s);
      Take(s);
    end;
  end
  else if job = 'concat' then
  begin
    s1 := 'The quick brown fox';
    s2 := 'the lazy dog.';
    if mode = 'inputs' then
    begin
      Write('0 2', #13#10);
      Halt(0);
    end;
    for k := 1 to kValueCount do
    begin
      r := s1 + ' jumps over ' + s2;
      Take(r);
    end;
  end
  else
  begin
    Write('usage: string_programs integers|str FILE [all|inputs] | concat [all|inputs]', #13#10);
    Halt(2);
  end;
  if not all then Write(total, ' ', mix and $7FFFFFFF, #13#10);
end.
