/* A library calling a function no library defines: opened with lazy binding
   it would load and fail only at the call. */
int zelvar_undefined_function(void);
int zelvar_calls_undefined(void) { return zelvar_undefined_function(); }
