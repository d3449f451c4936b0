// The switch-level primitives as empty black boxes: yosys reads instances of nmos, pmos, tranif1,
// tranif0, tran, pullup and pulldown as cells of modules by those names, and stops on a design that
// lacks them. The parameter takes a switch's delay, "#(1)".
(* blackbox *)
module \nmos (d, s, g);
  parameter delay = 0;
  inout d;
  inout s;
  input g;
endmodule

(* blackbox *)
module \pmos (d, s, g);
  parameter delay = 0;
  inout d;
  inout s;
  input g;
endmodule

(* blackbox *)
module \tranif1 (a, b, g);
  parameter delay = 0;
  inout a;
  inout b;
  input g;
endmodule

(* blackbox *)
module \tranif0 (a, b, g);
  parameter delay = 0;
  inout a;
  inout b;
  input g;
endmodule

(* blackbox *)
module \tran (a, b);
  inout a;
  inout b;
endmodule

(* blackbox *)
module \pullup (y);
  inout y;
endmodule

(* blackbox *)
module \pulldown (y);
  inout y;
endmodule
