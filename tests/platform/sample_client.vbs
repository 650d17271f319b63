' An automation client of the sample server, run by the system's script host: the ProgID leads to the class, and
' every call goes through IDispatch and the type library.
Option Explicit

Dim sample, twice
Set sample = CreateObject("QuovSample.Test.Sample")
sample.Value = 21
twice = sample.Twice(sample.Value)
If twice <> 42 Then
    WScript.Echo "Twice(21) gave " & twice
    WScript.Quit 1
End If

' A failure inside the object reaches the script as an error with the object's own code.
On Error Resume Next
sample.Fail &H80040208
If Err.Number <> &H80040208 Then
    WScript.Echo "Fail gave the error " & Hex(Err.Number)
    WScript.Quit 2
End If
On Error GoTo 0

WScript.Quit 0
