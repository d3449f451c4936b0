// The switch-level primitives as empty black boxes: yosys reads instances of nmos, pmos, pullup and
// pulldown as cells of modules by those names, and stops on a design that lacks them.
(* blackbox *)
module \nmos (d, s, g);
  inout d;
  inout s;
  input g;
endmodule

(* blackbox *)
module \pmos (d, s, g);
  inout d;
  inout s;
  input g;
endmodule

(* blackbox *)
module \pullup (y);
  inout y;
endmodule

(* blackbox *)
module \pulldown (y);
  inout y;
endmodule
