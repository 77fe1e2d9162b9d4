{ The string statements of bench/string_programs_rt.cpp, as a Pascal program:
    string_programs integers [all|inputs]
      1,000,000 varied integers, each written into a string[16] with WriteStr
    string_programs str [all|inputs]
      the same with Str, the language's own conversion
    string_programs concat [all|inputs]
      1,000,000 times r := s1 + ' jumps over ' + s2 into a string[80]
  Without a second argument the program prints a check line (the total
  length and a mix of the last characters); with "all" it prints every
  result on a line of its own; with "inputs" it only makes the inputs.
  Lines end with CR LF, as the runtime's do.
  The integers come from the generator of bench/bench_inputs.h: a 64-bit
  Mersenne twister seeded with 23, the digit count (1 to 10) uniform, then
  the value, then the sign. }
program string_programs;

{$mode objfpc}
{$H-}
{$Q-}
{$R-}

const
  kValueCount = 1000000;
  NN = 312;
  MM = 156;
  MatrixA: QWord = QWord($B5026F5AA96619E9);
  UpperMask: QWord = QWord($FFFFFFFF80000000);
  LowerMask: QWord = QWord($000000007FFFFFFF);

var
  mt: array[0..NN - 1] of QWord;
  mti: Integer;
  values: array of LongInt;

procedure Seed(s: QWord);
var
  i: Integer;
begin
  mt[0] := s;
  for i := 1 to NN - 1 do
    mt[i] := QWord(6364136223846793005) * (mt[i - 1] xor (mt[i - 1] shr 62)) + QWord(i);
  mti := NN;
end;

function Next: QWord;
var
  i: Integer;
  x: QWord;
begin
  if mti >= NN then
  begin
    for i := 0 to NN - 1 do
    begin
      x := (mt[i] and UpperMask) or (mt[(i + 1) mod NN] and LowerMask);
      mt[i] := mt[(i + MM) mod NN] xor (x shr 1);
      if (x and 1) <> 0 then mt[i] := mt[i] xor MatrixA;
    end;
    mti := 0;
  end;
  x := mt[mti];
  Inc(mti);
  x := x xor ((x shr 29) and QWord($5555555555555555));
  x := x xor ((x shl 17) and QWord($71D67FFFEDA60000));
  x := x xor ((x shl 37) and QWord($FFF7EEE000000000));
  x := x xor (x shr 43);
  Next := x;
end;

procedure MakeIntegers;
var
  k, d: Integer;
  low, high, v, p: Int64;
begin
  SetLength(values, kValueCount);
  Seed(23);
  for k := 0 to kValueCount - 1 do
  begin
    d := Integer(Next mod 10) + 1;
    p := 1;
    for v := 2 to d do p := p * 10;
    if d = 1 then low := 0 else low := p;
    high := p * 10 - 1;
    if high > 2147483647 then high := 2147483647;
    v := low + Int64(Next mod QWord(high - low + 1));
    if (Next and 1) <> 0 then v := -v;
    values[k] := LongInt(v);
  end;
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
  mode := ParamStr(2);
  all := mode = 'all';
  useWriteStr := job = 'integers';
  total := 0;
  mix := 0;
  if (job = 'integers') or (job = 'str') then
  begin
    MakeIntegers;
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
    Write('usage: string_programs integers|str|concat [all|inputs]', #13#10);
    Halt(2);
  end;
  if not all then Write(total, ' ', mix and $7FFFFFFF, #13#10);
end.
